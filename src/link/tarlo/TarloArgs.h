#pragma once
// The pointer arguments that follow a pack format, read once per walk. Each walk takes its own
// copy of the caller's argument list, so sizing and packing can both read it from the start.
#include <cstdarg>

class TarloArgs {
public:
    explicit TarloArgs(std::va_list args) { va_copy(args_, args); }
    ~TarloArgs() { va_end(args_); }
    TarloArgs(const TarloArgs&) = delete;
    TarloArgs& operator=(const TarloArgs&) = delete;

    void* next() { return va_arg(args_, void*); }

private:
    std::va_list args_;
};
