#pragma once
// How module definition names become file names, and which names may be used as file names at all.
#include <string>
#include <utility>

// True when b occurs in a at position 0; an empty b always matches.
bool startsWith(const std::string& a, const std::string& b);

// The folder of local definition files as the environment names it: a value of more than one
// character that ends in neither "\" nor "/" gets "/" appended.
std::string libraryFolderFrom(const std::string& value);

// The two file names tried for a model or override name, in order: the first "-" replaced by "_",
// then every "-". Both end in ".dcf" (not added again when the name has it) and are lower-case.
std::pair<std::string, std::string> localDefinitionFileNames(const std::string& name);

// A name that stays inside the folder it is opened in: not empty, not "." or "..", and without "/",
// "\" or NUL. Names from option strings and from cards are checked before they are opened.
bool isPlainFileName(const std::string& name);
