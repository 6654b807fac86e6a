#pragma once
// The message texts of the IVI switch class that the error object must know besides its own.
class ErrorManager;

// Registers every class text; a code that already has a text keeps it, so repeating is harmless.
void registerSwitchClassMessages(ErrorManager& errors);
