/* The driver's C face, seen as a C program sees it: only the public header, compiled as C11. */
#include <stdio.h>
#include <string.h>

#include "ZeltoSwitch.h"

/* A simulated four-channel multiplexer in slot 1; its definition is found through "ZeltoLibs". */
static const char* const kMux = "Simulate=true, DriverSetup=slots=(1=mux)";

/* A caller's table of function pointers typed from the IVI prototypes: the open functions take
 * the resource name as a ViRsrc. */
typedef ViStatus (*InitFunction)(ViRsrc, ViBoolean, ViBoolean, ViSession*);
/* Same as InitFunction but with the option string before the session pointer. */
typedef ViStatus (*InitWithOptionsFunction)(ViRsrc, ViBoolean, ViBoolean, ViConstString, ViSession*);
/* _Generic selects by exact type, so a prototype that took a const char* instead would fall to the
   default 0 and stop the build. A plain assignment to the pointer might draw no more than a
   warning. */
_Static_assert(_Generic(&ZeltoSwitch_init, InitFunction : 1, default : 0), "ZeltoSwitch_init takes a ViRsrc");
_Static_assert(_Generic(&ZeltoSwitch_InitWithOptions, InitWithOptionsFunction : 1, default : 0),
               "ZeltoSwitch_InitWithOptions takes a ViRsrc");
/* Calls through this table show that the exported functions work when reached by pointer, as well
   as by name. */
static const struct {
    InitFunction init;
    InitWithOptionsFunction initWithOptions;
} kOpen = {ZeltoSwitch_init, ZeltoSwitch_InitWithOptions};

/* Shared by both macros; main turns the failure count into the exit status. */
static int passed = 0;
static int failed = 0;

/* A failure is counted and printed, and the test goes on, so one run reports as many faults as it
   can. The do-while makes the macro one statement that takes its own semicolon. */
#define CHECK(cond)                                                                                          \
    do {                                                                                                     \
        if (cond) {                                                                                          \
            ++passed;                                                                                        \
        } else {                                                                                             \
            ++failed;                                                                                        \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond);                               \
        }                                                                                                    \
    } while (0)

/* The call is evaluated once, into got_, because the calls tested here have effects: a second
   close or Connect would give another status. The cast lets an unsigned literal such as 0xBFFA0058
   compare equal to a signed ViStatus. */
#define CHECK_STATUS(call, expected)                                                                         \
    do {                                                                                                     \
        ViStatus got_ = (call);                                                                              \
        if (got_ == (ViStatus)(expected)) {                                                                  \
            ++passed;                                                                                        \
        } else {                                                                                             \
            ++failed;                                                                                        \
            fprintf(stderr, "%s:%d: %s gave 0x%08X, not 0x%08X\n", __FILE__, __LINE__, #call,                \
                    (unsigned)got_, (unsigned)(expected));                                                   \
        }                                                                                                    \
    } while (0)

/* Reads the error record of vi, or of the thread for VI_NULL, and returns its code with the text
   in the buffer. Reading clears the record, so a second call right after gives 0. GetError's own
   status is ignored here. */
static ViStatus lastCode(ViSession vi, char* text, ViInt32 size) {
    ViStatus code = 0;
    ZeltoSwitch_GetError(vi, &code, size, text);
    return code;
}

/* Takes one session from failed opens to a double close. The steps depend on their order, since
   each error record must be read or cleared before the next check on it. */
static void sessions(void) {
    char text[512];
    ViSession vi = VI_NULL;

    /* Empties this thread's record, so that the first error kept is the one made just below. */
    ZeltoSwitch_ClearError(VI_NULL);
    CHECK_STATUS(ZeltoSwitch_init("SIM", VI_FALSE, VI_FALSE, VI_NULL), 0xBFFA0058);
    CHECK_STATUS(kOpen.init("SIM", VI_FALSE, VI_FALSE, VI_NULL), 0xBFFA0058);
    CHECK_STATUS(kOpen.initWithOptions("SIM", VI_FALSE, VI_FALSE, "", VI_NULL), 0xBFFA0058);
    /* The first of the three is kept, until it is read. */
    CHECK(lastCode(VI_NULL, text, sizeof text) == (ViStatus)0xBFFA0058);
    /* Still the text filled in by the read above. */
    CHECK(strcmp(text, "Parameter Vi is VI_NULL.") == 0);
    /* The first read cleared the record, and the two later failures were not queued behind it. */
    CHECK(lastCode(VI_NULL, text, sizeof text) == 0);

    /* A simulated session without slots (the default model, but no card): no session, the text
     * kept for VI_NULL. */
    vi = 77;
    CHECK_STATUS(ZeltoSwitch_InitWithOptions("sim", VI_FALSE, VI_FALSE, "Simulate=true", &vi),
                 0xBFFA51B1);
    /* The variable held 77 before the call, so this proves that a failed open writes VI_NULL and
       does not merely leave the variable alone. */
    CHECK(vi == VI_NULL);
    CHECK(lastCode(VI_NULL, text, sizeof text) == (ViStatus)0xBFFA51B1);
    CHECK(strcmp(text, "ZeltoSwitch: No modules initialized.") == 0);

    CHECK_STATUS(ZeltoSwitch_InitWithOptions("sim", VI_TRUE, VI_FALSE, kMux, &vi), VI_SUCCESS);
    CHECK(vi != VI_NULL);

    /* A failed call leaves its status and the driver's text in the session. */
    CHECK_STATUS(ZeltoSwitch_Connect(vi, "CH1", "CH1"), 0xBFFA2015);
    {
        /* Asking for the size leaves the record; reading the text clears it. */
        ViStatus needed = ZeltoSwitch_GetError(vi, VI_NULL, 0, VI_NULL);
        CHECK(lastCode(vi, text, sizeof text) == (ViStatus)0xBFFA2015);
        /* 13 is the length of the prefix with its colon and space; the rest of the message is not
           compared. */
        CHECK(strncmp(text, "ZeltoSwitch: ", 13) == 0);
        /* The size counts the terminating null. It was asked for before the text was read, as the
           read removes the record. */
        CHECK(needed == (ViStatus)strlen(text) + 1);
        CHECK(lastCode(vi, text, sizeof text) == 0);
    }
    /* The same failure again, to give ClearError a record to remove. */
    CHECK_STATUS(ZeltoSwitch_Connect(vi, "CH1", "CH1"), 0xBFFA2015);
    CHECK_STATUS(ZeltoSwitch_ClearError(vi), VI_SUCCESS);
    CHECK(lastCode(vi, text, sizeof text) == 0);

    /* A path connected, read at three buffer sizes, and disconnected. */
    CHECK_STATUS(ZeltoSwitch_Connect(vi, "COM", "CH1"), VI_SUCCESS);
    /* The path "1!COM->1!CH1" has 12 characters, and the null makes 13. A size of 0 with no buffer
       asks for that number, returned as a positive status. */
    CHECK_STATUS(ZeltoSwitch_GetPath(vi, "COM", "CH1", 0, VI_NULL), 13);
    /* Four bytes hold three characters and the null, so the text is cut to "1!C" while the status
       still tells the full size. */
    CHECK_STATUS(ZeltoSwitch_GetPath(vi, "COM", "CH1", 4, text), 13);
    CHECK(strcmp(text, "1!C") == 0);
    /* Exactly enough room: the whole path is copied and the status becomes VI_SUCCESS. */
    CHECK_STATUS(ZeltoSwitch_GetPath(vi, "COM", "CH1", 13, text), VI_SUCCESS);
    CHECK(strcmp(text, "1!COM->1!CH1") == 0);
    CHECK_STATUS(ZeltoSwitch_Disconnect(vi, "COM", "CH1"), VI_SUCCESS);

    /* Closing twice: the second call finds no session and reaches no driver. */
    CHECK_STATUS(ZeltoSwitch_close(vi), VI_SUCCESS);
    /* vi keeps its old value after the close, so these calls test a stale handle; VI_NULL must
       give the same status. */
    CHECK_STATUS(ZeltoSwitch_close(vi), ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    CHECK_STATUS(ZeltoSwitch_DisconnectAll(vi), ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    CHECK_STATUS(ZeltoSwitch_DisconnectAll(VI_NULL), ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    /* With no session to hold it, the error is this thread's record of VI_NULL. */
    CHECK(lastCode(VI_NULL, text, sizeof text) == ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    CHECK(strcmp(text, "Invalid session handle.") == 0);
}

/* Each status the driver raises itself, with its text. */
static void statusTexts(void) {
    /* The "%s" row expects the placeholder itself, as a bare status brings no detail to fill it.
       The last row is a status with no text: the call succeeds and gives an empty string. */
    static const struct {
        ViStatus status;
        const char* text;
    } rows[] = {
        {(ViStatus)0xBFFA000C, "Attribute ID not recognized."},
        {(ViStatus)0xBFFA0015, "Wrong attribute accessor invoked for attribute type."},
        {(ViStatus)0xBFFA000D, "Attribute is read-only."},
        {(ViStatus)0xBFFA1190, "Invalid session handle."},
        {(ViStatus)0xBFFA2015, "A channel cannot be connected to itself."},
        {(ViStatus)0xBFFA51A0, "An internal error has occurred: %s."},
        {(ViStatus)0x3FFA2002, "The channels are implicitly connected."},
        {(ViStatus)0x12345678, ""},
    };
    char text[256];
    /* The count comes from the table, so an added row is tested without another change. */
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        /* The function takes no buffer size, so text must be large enough for the longest message.
           It needs no session. */
        CHECK_STATUS(ZeltoSwitch_error_message(VI_NULL, rows[i].status, text), VI_SUCCESS);
        CHECK(strcmp(text, rows[i].text) == 0);
    }
}

/* Attribute access first without a session, then channel selectors on a simulated multiplexer. */
static void attributes(void) {
    char text[64];
    ViInt64 wide = 0;
    ViBoolean flag = 0;
    ViSession vi = VI_NULL;

    /* The driver prefix can be read before a session is opened, with VI_NULL for both the session
       and the selector. */
    CHECK_STATUS(ZeltoSwitch_GetAttributeViString(VI_NULL, VI_NULL, IVI_ATTR_SPECIFIC_DRIVER_PREFIX,
                                                  sizeof text, text),
                 VI_SUCCESS);
    CHECK(strcmp(text, "ZeltoSwitch") == 0);
    /* A known attribute asked for through the accessor of another type, which is told apart from
       the unknown ID 0 tried below. */
    CHECK_STATUS(ZeltoSwitch_GetAttributeViInt64(VI_NULL, "", IVISWTCH_ATTR_SCAN_MODE, &wide), 0xBFFA0015);
    CHECK(lastCode(VI_NULL, text, sizeof text) == (ViStatus)0xBFFA0015);
    CHECK(strcmp(text, "Wrong attribute accessor invoked for attribute type.") == 0);
    CHECK_STATUS(ZeltoSwitch_GetAttributeViInt64(VI_NULL, "", 0, &wide), 0xBFFA000C);

    CHECK_STATUS(ZeltoSwitch_InitWithOptions("sim", VI_FALSE, VI_FALSE, kMux, &vi), VI_SUCCESS);
    {
        /* Selectors on a channel attribute: getters refuse ranges, setters expand them (the card's
         * names are qualified by slot, so an expanded plain range names no channel). */
        static const struct {
            const char* selector;
            /* 1 calls the setter and 0 the getter. "CH1-CH3" appears with both: the getter refuses
               the range itself with 0xBFFA0066, while the setter expands it and then finds no such
               channel, 0xBFFA0067. */
            int set;
            ViStatus status;
        } cases[] = {
            {"1!CH1", 0, VI_SUCCESS},
            {"1!CH1,1!CH2", 0, VI_SUCCESS},
            {"[1!CH1,1!CH2]", 1, VI_SUCCESS},
            {"CH1", 0, (ViStatus)0xBFFA0067},
            {"CH1-CH3", 1, (ViStatus)0xBFFA0067},
            {"CH1-CH3", 0, (ViStatus)0xBFFA0066},
            {"CH3-CH1", 1, (ViStatus)0xBFFA0064},
            {"CH1-XY3", 1, (ViStatus)0xBFFA0064},
            {"CH1-CH99999999999", 1, (ViStatus)0xBFFA0064},
            {"CH0-CH10000", 1, (ViStatus)0xBFFA0064},
            {"A,B:X", 0, (ViStatus)0xBFFA0063},
            {"[CH1", 0, (ViStatus)0xBFFA0066},
            {"CH1,CH1", 1, (ViStatus)0xBFFA0066},
            {":::", 0, (ViStatus)0xBFFA0066},
            {"CH 1", 0, (ViStatus)0xBFFA0066},
        };
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            ViStatus got = cases[i].set
                               ? ZeltoSwitch_SetAttributeViBoolean(vi, cases[i].selector,
                                                                   IVISWTCH_ATTR_IS_SOURCE_CHANNEL, VI_TRUE)
                               : ZeltoSwitch_GetAttributeViBoolean(vi, cases[i].selector,
                                                                   IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &flag);
            /* CHECK prints its expression, which reads the same for each row, so the selector and
               status are printed here first to show which case failed. */
            if (got != cases[i].status)
                fprintf(stderr, "selector \"%s\": 0x%08X\n", cases[i].selector, (unsigned)got);
            CHECK(got == cases[i].status);
        }
    }
    /* Closes the session whatever the cases gave, since a failed check does not leave the
       function. */
    CHECK_STATUS(ZeltoSwitch_close(vi), VI_SUCCESS);
}

/* The groups share the counters and the thread's error record; sessions clears that record itself
   before using it. */
int main(void) {
    sessions();
    statusTexts();
    attributes();
    printf("%d passed, %d failed\n", passed, failed);
    /* A nonzero exit status tells the caller of the program that at least one check failed. */
    return failed == 0 ? 0 : 1;
}
