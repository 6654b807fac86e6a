#pragma once
// The one mapping of socket error numbers (POSIX errno) onto Tarlo status codes.

// 0 for 0; the TarloStatus of a socket error number; TARLO_UNKNOWN_NETWORK_ERROR for the rest.
int tarloMapSocketError(int error);
