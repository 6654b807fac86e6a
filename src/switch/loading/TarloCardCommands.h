#pragma once
// The commands the module definition loader sends to a Tarlo card. A failed send or receive raises
// its Tarlo code, an unexpected number of items 0xBAAD002C and a non-zero card status the status
// itself, each with its text from the error tables.
#include <optional>
#include <string>

#include "switch/model/TemplateInstantiation.h"

class ErrorManager;
struct TarloClient;

// Asks the card whether it is ready for use.
void checkTarloCard(ErrorManager& errors, TarloClient* client, int node);
// The model text the card reports, when its reply carries one.
std::optional<std::string> readTarloCardModel(ErrorManager& errors, TarloClient* client, int node);
// The relay identifiers of every installed relay driver board, board by board (at most 16).
RelayIdBoards readTarloRelayIds(ErrorManager& errors, TarloClient* client, int node);
