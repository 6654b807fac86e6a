/* The demo's simulated run through the driver's C functions: a session on a simulated 2 x 3 matrix
 * card, two paths connected, read back, waited for and released, one refusal on purpose. */
#include <stdio.h>
#include <stdlib.h>

#include "ZeltoSwitch.h"

static ViSession vi = VI_NULL;

/* Prints a step's outcome; on failure the status and the session's error text. */
static int report(const char* what, ViStatus status) {
    char text[512] = "";
    ViStatus code = 0;
    printf("  %-48s", what);
    if (status >= 0) {
        printf(" done\n");
        return 1;
    }
    ZeltoSwitch_GetError(vi, &code, sizeof text, text);
    printf(" failed\n    error 0x%08X: %s\n", (unsigned)status, text);
    return 0;
}

int main(int argc, char** argv) {
    static const char* paths[2][2] = {{"R1", "C1"}, {"R2", "C3"}};
    const char* options = "Simulate=true, DriverSetup=Slots=(2=matrix)";
    char path[256];
    ViInt32 capability = 0;
    ViBoolean settled = VI_FALSE;
    int ok = 1;

    /* The module definitions come from the folder named on the command line or by ZeltoLibs. */
    if (argc > 1) setenv("ZeltoLibs", argv[1], 1);
    printf("Zelto switch driver demo, through the C functions\n\n");
    printf("  opening a simulated session: %s\n", options);
    if (!report("Opening the session",
                ZeltoSwitch_InitWithOptions("TCPIP0::127.0.0.1::INSTR", VI_FALSE, VI_TRUE, options, &vi)))
        return 1;
    for (int i = 0; i < 2 && ok; ++i) {
        char what[64];
        snprintf(what, sizeof what, "Connecting %s to %s", paths[i][0], paths[i][1]);
        ok = report(what, ZeltoSwitch_Connect(vi, paths[i][0], paths[i][1]));
        if (ok && report("Reading the path back",
                         ZeltoSwitch_GetPath(vi, paths[i][0], paths[i][1], sizeof path, path)))
            printf("    %s\n", path);
    }
    if (report("Asking whether R1 and C2 can be connected",
               ZeltoSwitch_CanConnectEx(vi, "R1", "C2", &capability)))
        printf("    %d%s\n", (int)capability,
               capability == ZELTOSWITCH_VAL_PATH_AVAILABLE ? " (a route is free)" : "");
    if (report("Asking whether R1 and C1 can be connected",
               ZeltoSwitch_CanConnectEx(vi, "R1", "C1", &capability)))
        printf("    %d%s\n", (int)capability,
               capability == ZELTOSWITCH_VAL_PATH_EXISTS ? " (they are connected)" : "");
    report("Waiting for the relays to settle", ZeltoSwitch_WaitForDebounce(vi, 1000));
    if (report("Asking whether the relays have settled", ZeltoSwitch_IsDebounced(vi, &settled)))
        printf("    %s\n", settled ? "yes" : "no");
    report("Connecting R1 to R1 (refused on purpose)", ZeltoSwitch_Connect(vi, "R1", "R1"));
    for (int i = 0; i < 2 && ok; ++i) {
        char what[64];
        snprintf(what, sizeof what, "Disconnecting %s from %s", paths[i][0], paths[i][1]);
        ok = report(what, ZeltoSwitch_Disconnect(vi, paths[i][0], paths[i][1]));
    }
    ok = report("Closing the session", ZeltoSwitch_close(vi)) && ok;
    printf("\n%s\n", ok ? "The run completed." : "The run did not complete; see the errors above.");
    return ok ? 0 : 1;
}
