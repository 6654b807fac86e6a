#pragma once
// Card-wide features that only object-protocol cards offer (self-test, front-panel open).
class ClientManager;
class ImpZeltoInherent;

// The device link of the session's object-protocol cards. Without any such card the feature is not
// offered: raises jboe::EmptyTransfer, which the method frame reports as not supported.
ClientManager& objectCardsOf(ImpZeltoInherent* core);
