#!/usr/bin/env python3
"""A client of the driver's C functions through ctypes: opens a session, connects two channels,
reads the path back, disconnects and closes, printing each answer. Standard library only."""
import argparse
import ctypes
import sys

ViStatus = ctypes.c_int32
ViSession = ctypes.c_uint32
ViBoolean = ctypes.c_uint16
ViInt32 = ctypes.c_int32


def load(library):
    lib = ctypes.CDLL(library)
    lib.ZeltoSwitch_InitWithOptions.argtypes = [ctypes.c_char_p, ViBoolean, ViBoolean, ctypes.c_char_p,
                                                ctypes.POINTER(ViSession)]
    lib.ZeltoSwitch_close.argtypes = [ViSession]
    lib.ZeltoSwitch_Connect.argtypes = [ViSession, ctypes.c_char_p, ctypes.c_char_p]
    lib.ZeltoSwitch_Disconnect.argtypes = [ViSession, ctypes.c_char_p, ctypes.c_char_p]
    lib.ZeltoSwitch_GetPath.argtypes = [ViSession, ctypes.c_char_p, ctypes.c_char_p, ViInt32, ctypes.c_char_p]
    lib.ZeltoSwitch_GetError.argtypes = [ViSession, ctypes.POINTER(ViStatus), ViInt32, ctypes.c_char_p]
    lib.ZeltoSwitch_GetAttributeViString.argtypes = [ViSession, ctypes.c_char_p, ctypes.c_uint32, ViInt32,
                                                     ctypes.c_char_p]
    for name in ("ZeltoSwitch_InitWithOptions", "ZeltoSwitch_close", "ZeltoSwitch_Connect",
                 "ZeltoSwitch_Disconnect", "ZeltoSwitch_GetPath", "ZeltoSwitch_GetError",
                 "ZeltoSwitch_GetAttributeViString"):
        getattr(lib, name).restype = ViStatus
    return lib


class DriverError(Exception):
    pass


class Session:
    def __init__(self, lib, resource, options):
        self.lib = lib
        self.vi = ViSession(0)
        status = lib.ZeltoSwitch_InitWithOptions(resource.encode(), 0, 0, options.encode(), ctypes.byref(self.vi))
        self.check(status, ViSession(0))

    def check(self, status, vi=None):
        if status < 0:
            code = ViStatus(0)
            text = ctypes.create_string_buffer(512)
            self.lib.ZeltoSwitch_GetError(self.vi if vi is None else vi, ctypes.byref(code), len(text), text)
            raise DriverError("0x%08X %s" % (status & 0xFFFFFFFF, text.value.decode(errors="replace")))
        return status

    def text(self, call, *args):
        # Ask for the size first, then read into a buffer that fits.
        needed = self.check(call(self.vi, *args, 0, None))
        buffer = ctypes.create_string_buffer(max(needed, 1))
        self.check(call(self.vi, *args, len(buffer), buffer))
        return buffer.value.decode()

    def close(self):
        self.check(self.lib.ZeltoSwitch_close(self.vi))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--library", default="libZeltoSwitch.so")
    parser.add_argument("--resource", default="PXI0::SIM::1")
    # A simulated card needs its definition file, found in the folder named by "ZeltoLibs".
    parser.add_argument("--options", default="Simulate=true, DriverSetup=slots=(1=mux)")
    parser.add_argument("channel1", nargs="?", default="COM")
    parser.add_argument("channel2", nargs="?", default="CH1")
    args = parser.parse_args()

    lib = load(args.library)
    try:
        session = Session(lib, args.resource, args.options)
        prefix = session.text(lambda vi, size, buf: lib.ZeltoSwitch_GetAttributeViString(vi, b"", 1050302, size, buf))
        print("driver prefix:", prefix)
        c1, c2 = args.channel1.encode(), args.channel2.encode()
        session.check(lib.ZeltoSwitch_Connect(session.vi, c1, c2))
        print("connected %s and %s" % (args.channel1, args.channel2))
        print("path:", session.text(lib.ZeltoSwitch_GetPath, c1, c2))
        session.check(lib.ZeltoSwitch_Disconnect(session.vi, c1, c2))
        print("disconnected")
        session.close()
        print("closed")
    except DriverError as error:
        print("driver error:", error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
