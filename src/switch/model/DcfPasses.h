#pragma once
// The two passes over a module definition document. Both fail only when the document has no root
// element "orvSwitch" or a number in it is out of bounds; every other oddity of the content is
// skipped or read as its default.
#include "switch/model/DcfRecords.h"

class TiXmlDocument;

// The module pass: system facts, libraries, ports, attenuators, relays, remaps, channels and
// multi-wire channels. Records the definitions they refer to.
bool readModuleElements(const TiXmlDocument& document, DcfModule& module, DcfReferences& references);

// The definition pass: relay definitions first, then attenuator and channel definitions in document
// order, each only when referenced. Runs on the main document and on each library.
bool readDefinitionElements(const TiXmlDocument& document, DcfReferences& references,
                            DcfDefinitions& definitions);
