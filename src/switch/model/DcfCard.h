#pragma once
// What one card's module definition and its libraries yield, and the reading of each document into
// it. A document that does not parse or does not read fails with 0x80044422.
#include <istream>

#include "switch/model/DcfRecords.h"

class TiXmlDocument;

struct DcfCard {
    DcfModule module;
    DcfReferences references;
    DcfDefinitions definitions;
    bool isTemplate = false; // root attribute type="template": relays come from the card's identifiers
};

// Fills the document from the whole stream.
void parseDefinitionDocument(TiXmlDocument& document, std::istream& in);
// The card's main document: module pass, then definition pass.
void readMainDefinition(const TiXmlDocument& document, DcfCard& card);
// A library named by the main document: its definitions only.
void readLibraryDefinition(const TiXmlDocument& document, DcfCard& card);
