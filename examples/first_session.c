/* A first program on the driver's C functions: a simulated session with two cards (a multiplexer
 * in slot 1, a 2 x 3 matrix in slot 2), two paths connected and read back, a refused call and the
 * error it leaves, then a second session in relay mode that closes and opens one relay, and a call
 * on its handle once it is closed.
 *
 * Build it against the installed library:
 *   cc first_session.c $(pkg-config --cflags --libs zeltoswitch) -o first_session
 * (for a prefix other than /usr or /usr/local: PKG_CONFIG_PATH=<prefix>/lib/pkgconfig).
 * Run it on the sample card definitions; a simulated card's definition file is found in the
 * folder that ZeltoLibs names:
 *   ZeltoLibs=/usr/local/share/ZeltoSwitch/cards ./first_session
 * (for a prefix the loader does not search: LD_LIBRARY_PATH=<prefix>/lib as well).
 */
#include <stdio.h>
#include <stdlib.h>

#include <ZeltoSwitch.h>

/* Any resource name will do while simulating; the option string opens the session without a card. */
static ViChar kResource[] = "TCPIP0::127.0.0.1::INSTR";
static const char* const kPathMode = "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix)";
/* Single relays are worked in the relay mode only, which turns the path functions off. */
static const char* const kRelayMode =
    "Simulate=true, DriverSetup=Slots=(1=mux,2=matrix), IndividualRelayMode=true";

/* Reads the error a failed call left, code and text, as ZeltoSwitch_GetError gives them: from the
 * session's record, or from VI_NULL's when the handle is no session (closed or unknown), which has
 * no record of its own. */
static ViStatus read_error(ViSession vi, ViStatus status, ViInt32 size, ViChar text[]) {
    ViStatus code = 0;
    text[0] = '\0';
    ZeltoSwitch_GetError(status == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE ? VI_NULL : vi, &code, size,
                         text);
    return code;
}

/* Prints the last error of a failed call, code and text. */
static void print_error(ViSession vi, const char* what, ViStatus status) {
    ViChar text[512];
    const ViStatus code = read_error(vi, status, sizeof text, text);
    printf("%s failed: status 0x%08X\n  error 0x%08X: %s\n", what, (unsigned)status, (unsigned)code, text);
}

/* True when the call succeeded; otherwise prints why. */
static int ok(ViSession vi, const char* what, ViStatus status) {
    if (status >= VI_SUCCESS) return 1;
    print_error(vi, what, status);
    return 0;
}

static int path_mode(void) {
    ViSession vi = VI_NULL;
    ViChar text[256];
    ViStatus status = ZeltoSwitch_InitWithOptions(kResource, VI_FALSE, VI_TRUE, kPathMode, &vi);
    if (!ok(vi, "Opening the session", status)) return 0;
    printf("session: %s\n", kPathMode);
    if (ok(vi, "Reading the model",
           ZeltoSwitch_GetAttributeViString(vi, "", IVI_ATTR_INSTRUMENT_MODEL, sizeof text, text)))
        printf("model: %s\n", text);

    /* On more than one card a channel name carries its slot: "2!R1" is row R1 of the card in slot 2. */
    static const char* const paths[2][2] = {{"1!COM", "1!CH2"}, {"2!R1", "2!C3"}};
    int done = 1;
    for (int i = 0; i < 2 && done; ++i) {
        done =
            ok(vi, "Connecting", ZeltoSwitch_Connect(vi, paths[i][0], paths[i][1])) &&
            ok(vi, "Reading the path", ZeltoSwitch_GetPath(vi, paths[i][0], paths[i][1], sizeof text, text));
        if (done) printf("path: %s\n", text);
    }

    /* A relay function in the path mode is refused: ZeltoSwitch_GetError gives its code and the driver's
     * text. */
    status = ZeltoSwitch_CloseRelays(vi, "1!K1");
    if (status < VI_SUCCESS) {
        const ViStatus code = read_error(vi, status, sizeof text, text);
        printf("refused as expected: error 0x%08X: %s\n", (unsigned)code, text);
    } else {
        printf("CloseRelays was not refused in the path mode\n");
        done = 0;
    }

    done = ok(vi, "Disconnecting", ZeltoSwitch_DisconnectAll(vi)) && done;
    return ok(vi, "Closing the session", ZeltoSwitch_close(vi)) && done;
}

static const char* relay_state_name(ViInt32 state) {
    switch (state) {
    case ZELTOSWITCH_VAL_RELAY_STATE_CLOSED:
        return "closed";
    case ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN:
        return "commanded open";
    case ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED:
        return "commanded closed";
    default:
        return "indeterminate";
    }
}

static int relay_mode(void) {
    ViSession vi = VI_NULL;
    ViInt32 state = 0;
    ViStatus status = ZeltoSwitch_InitWithOptions(kResource, VI_FALSE, VI_TRUE, kRelayMode, &vi);
    if (!ok(vi, "Opening the relay-mode session", status)) return 0;
    printf("session: %s\n", kRelayMode);
    int done = ok(vi, "Closing relay 1!K1", ZeltoSwitch_CloseRelays(vi, "1!K1")) &&
               ok(vi, "Reading relay 1!K1", ZeltoSwitch_GetRelayState(vi, "1!K1", &state));
    if (done) printf("relay 1!K1: %s\n", relay_state_name(state));
    done = done && ok(vi, "Opening relay 1!K1", ZeltoSwitch_OpenRelays(vi, "1!K1")) &&
           ok(vi, "Reading relay 1!K1", ZeltoSwitch_GetRelayState(vi, "1!K1", &state));
    if (done) printf("relay 1!K1: %s\n", relay_state_name(state));
    done = ok(vi, "Closing the relay-mode session", ZeltoSwitch_close(vi)) && done;

    /* The session is gone: a call on its handle is refused. */
    ViChar text[512];
    status = ZeltoSwitch_CloseRelays(vi, "1!K1");
    if (status >= VI_SUCCESS) {
        printf("CloseRelays was not refused after the close\n");
        return 0;
    }
    const ViStatus code = read_error(vi, status, sizeof text, text);
    printf("after close: error 0x%08X: %s\n", (unsigned)code, text);
    return done;
}

int main(void) {
    if (getenv("ZeltoLibs") == NULL) {
        fprintf(stderr,
                "ZeltoLibs is not set: set it to the folder that holds the card definitions mux.dcf and "
                "matrix.dcf,\ne.g. ZeltoLibs=/usr/local/share/ZeltoSwitch/cards\n");
        return 2;
    }
    const int done = path_mode() && relay_mode();
    printf(done ? "first session: done\n" : "first session: failed\n");
    return done ? 0 : 1;
}
