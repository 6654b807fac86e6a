#!/usr/bin/env python3
"""The first program in Python, on the driver's C functions through ctypes (standard library only):
a simulated session with two cards (a multiplexer in slot 1, a 2 x 3 matrix in slot 2), two paths
connected and read back, a refused call and the error it leaves, then a second session in relay
mode that closes and opens one relay, and a call on its handle once it is closed.

Run it on the sample card definitions; a simulated card's definition file is found in the folder
that ZeltoLibs names:
    ZeltoLibs=/usr/local/share/ZeltoSwitch/cards python3 ivic_client.py
The library is taken from --library PATH, else from the loader (LD_LIBRARY_PATH, the installed
libZeltoSwitch.so.4), else from build/ of the checkout this script is in. From a checkout, after
the build:
    ZeltoLibs=cards python3 examples/ivic_client.py
"""
import argparse
import ctypes
import ctypes.util
import os
import pathlib
import sys

ViStatus = ctypes.c_int32
ViSession = ctypes.c_uint32
ViBoolean = ctypes.c_uint16
ViInt32 = ctypes.c_int32
ViString = ctypes.c_char_p

# Any resource name will do while simulating; the option string opens the session without a card.
RESOURCE = "TCPIP0::127.0.0.1::INSTR"
PATH_MODE = "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix)"
# Single relays are worked in the relay mode only, which turns the path functions off.
RELAY_MODE = "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix), IndividualRelayMode=true"

IVI_ATTR_INSTRUMENT_MODEL = 1050512
INVALID_SESSION_HANDLE = 0xBFFA1190
RELAY_STATES = {601: "closed", 602: "commanded open", 603: "commanded closed"}

# The functions used here, with their C prototypes from ZeltoSwitch.h.
PROTOTYPES = {
    "ZeltoSwitch_InitWithOptions": [ViString, ViBoolean, ViBoolean, ViString, ctypes.POINTER(ViSession)],
    "ZeltoSwitch_close": [ViSession],
    "ZeltoSwitch_GetError": [ViSession, ctypes.POINTER(ViStatus), ViInt32, ctypes.c_char_p],
    "ZeltoSwitch_GetAttributeViString": [ViSession, ViString, ctypes.c_uint32, ViInt32, ctypes.c_char_p],
    "ZeltoSwitch_Connect": [ViSession, ViString, ViString],
    "ZeltoSwitch_GetPath": [ViSession, ViString, ViString, ViInt32, ctypes.c_char_p],
    "ZeltoSwitch_DisconnectAll": [ViSession],
    "ZeltoSwitch_CloseRelays": [ViSession, ViString],
    "ZeltoSwitch_OpenRelays": [ViSession, ViString],
    "ZeltoSwitch_GetRelayState": [ViSession, ViString, ctypes.POINTER(ViInt32)],
}


def candidates(library):
    """The library files to try, in order."""
    if library:
        yield library
        return
    yield "libZeltoSwitch.so.4"
    found = ctypes.util.find_library("ZeltoSwitch")
    if found:
        yield found
    yield str(pathlib.Path(__file__).resolve().parent.parent / "build" / "libZeltoSwitch.so.4")


def load(library):
    tried = []
    for name in candidates(library):
        try:
            lib = ctypes.CDLL(name)
        except OSError as error:
            tried.append(str(error))
            continue
        for function, argtypes in PROTOTYPES.items():
            getattr(lib, function).argtypes = argtypes
            getattr(lib, function).restype = ViStatus
        return lib
    sys.exit("libZeltoSwitch.so.4 not found (%s).\nGive its path with --library, or set LD_LIBRARY_PATH to the "
             "folder it is installed in (e.g. /usr/local/lib), or build the checkout (make test)." % "; ".join(tried))


class DriverError(Exception):
    def __init__(self, what, code, text):
        super().__init__("%s: error 0x%08X: %s" % (what, code & 0xFFFFFFFF, text))
        self.code = code & 0xFFFFFFFF


class Session:
    """One IVI-C session; every failed call raises DriverError with ZeltoSwitch_GetError's code and text."""

    def __init__(self, lib, options):
        self.lib = lib
        self.vi = ViSession(0)
        self.call("Opening the session", lib.ZeltoSwitch_InitWithOptions, RESOURCE.encode(), 0, 1, options.encode(),
                  ctypes.byref(self.vi))
        print("session:", options)

    def call(self, what, function, *args):
        status = function(*args)
        if status < 0:
            code = ViStatus(0)
            text = ctypes.create_string_buffer(512)
            # A handle that is no session (closed or unknown) has no record: its error is VI_NULL's.
            vi = 0 if (status & 0xFFFFFFFF) == INVALID_SESSION_HANDLE else self.vi
            self.lib.ZeltoSwitch_GetError(vi, ctypes.byref(code), len(text), text)
            raise DriverError(what, code.value, text.value.decode(errors="replace"))
        return status

    def text(self, what, function, *args):
        # A call with no buffer answers the size the text needs.
        needed = self.call(what, function, self.vi, *args, 0, None)
        buffer = ctypes.create_string_buffer(max(needed, 1))
        self.call(what, function, self.vi, *args, len(buffer), buffer)
        return buffer.value.decode()

    def relay_state(self, relay):
        state = ViInt32(0)
        self.call("Reading relay " + relay, self.lib.ZeltoSwitch_GetRelayState, self.vi, relay.encode(),
                  ctypes.byref(state))
        return RELAY_STATES.get(state.value, "indeterminate")

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.call("Closing the session", self.lib.ZeltoSwitch_close, self.vi)


def path_mode(lib):
    with Session(lib, PATH_MODE) as session:
        print("model:", session.text("Reading the model", lib.ZeltoSwitch_GetAttributeViString, b"",
                                     IVI_ATTR_INSTRUMENT_MODEL))
        # On more than one card a channel name carries its slot: "2!R1" is row R1 of the card in slot 2.
        for one, two in ((b"1!COM", b"1!CH2"), (b"2!R1", b"2!C3")):
            session.call("Connecting", lib.ZeltoSwitch_Connect, session.vi, one, two)
            print("path:", session.text("Reading the path", lib.ZeltoSwitch_GetPath, one, two))
        # A relay function in the path mode is refused: the error carries its code and the driver's text.
        try:
            session.call("Closing relay 1!K1", lib.ZeltoSwitch_CloseRelays, session.vi, b"1!K1")
            raise RuntimeError("CloseRelays was not refused in the path mode")
        except DriverError as error:
            print("refused as expected:", error)
        session.call("Disconnecting", lib.ZeltoSwitch_DisconnectAll, session.vi)


def relay_mode(lib):
    with Session(lib, RELAY_MODE) as session:
        session.call("Closing relay 1!K1", lib.ZeltoSwitch_CloseRelays, session.vi, b"1!K1")
        print("relay 1!K1:", session.relay_state("1!K1"))
        session.call("Opening relay 1!K1", lib.ZeltoSwitch_OpenRelays, session.vi, b"1!K1")
        print("relay 1!K1:", session.relay_state("1!K1"))
    # The session is gone: a call on its handle is refused.
    try:
        session.call("Closing relay 1!K1", lib.ZeltoSwitch_CloseRelays, session.vi, b"1!K1")
    except DriverError as error:
        print("after close:", error)
    else:
        raise RuntimeError("CloseRelays was not refused after the close")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--library", help="the path of libZeltoSwitch.so.4")
    args = parser.parse_args()
    if "ZeltoLibs" not in os.environ:
        sys.exit("ZeltoLibs is not set: set it to the folder that holds the card definitions mux.dcf and matrix.dcf,\n"
                 "e.g. ZeltoLibs=/usr/local/share/ZeltoSwitch/cards (or cards in a checkout)")
    lib = load(args.library)
    try:
        path_mode(lib)
        relay_mode(lib)
    except DriverError as error:
        print(error, file=sys.stderr)
        return 1
    print("Python session: done")
    return 0


if __name__ == "__main__":
    sys.exit(main())
