#pragma once
// Model names the switch model treats specially.

// Lower-case prefix of the second card family's model names.
constexpr const char* kSecondFamilyPrefix = "tov";

// Template cards of the second family whose relay positions sit on other coils than the usual
// eight coils per position from the start of the board (recognised by the start of the model text
// of their module definition, on object-protocol cards only):
// positions counted from the other end of the board,
constexpr const char* kReversedPositionsModel = "TOV-2615";
// and all positions packed into the block of the board's last position.
constexpr const char* kPackedPositionsModel = "TOV-2616";
