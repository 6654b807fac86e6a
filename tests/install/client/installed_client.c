/* A client of the installed driver: its header and library come from the install prefix alone. It
 * opens a simulated session on the sample card definitions installed with the library, reads the
 * model and closes. */
#include <stdio.h>

#include <ZeltoSwitch.h>

int main(void) {
    ViChar resource[] = "TCPIP0::127.0.0.1::INSTR";
    ViChar model[256] = "";
    ViSession vi = VI_NULL;
    ViStatus status = ZeltoSwitch_InitWithOptions(resource, VI_FALSE, VI_FALSE,
                                                  "Simulate=true, DriverSetup=Slots=(1=mux)", &vi);
    if (status >= VI_SUCCESS)
        status = ZeltoSwitch_GetAttributeViString(vi, "", IVI_ATTR_INSTRUMENT_MODEL, sizeof model, model);
    if (status < VI_SUCCESS) {
        ViStatus code = 0;
        ViChar text[512] = "";
        ZeltoSwitch_GetError(vi, &code, sizeof text, text);
        fprintf(stderr, "error 0x%08X: %s\n", (unsigned)status, text);
    }
    if (vi != VI_NULL && ZeltoSwitch_close(vi) < VI_SUCCESS) status = -1;
    if (status < VI_SUCCESS) return 1;
    printf("installed client: %s\n", model);
    return 0;
}
