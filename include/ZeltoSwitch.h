/* ZeltoSwitch IVI-C driver: the C face of libZeltoSwitch.so.
 *
 * Plain C11. Every function takes the session handle first (except the two open functions and
 * ZeltoSwitch_error_message) and returns a ViStatus: 0 for success, a negative IVI error status
 * (0xBFFAxxxx, or 0x80000000 where no IVI status applies), a positive warning status (0x3FFAxxxx),
 * or, from a function that copies a string out, the buffer size the whole text needs.
 *
 * String outputs follow one rule: a buffer size of 0 or a VI_NULL buffer writes nothing and
 * returns the size needed (length + 1); a negative size means the caller guarantees room; a buffer
 * that is too small receives the text cut to fit, NUL-terminated, and the size needed is returned.
 *
 * Array outputs (ZeltoSwitch_GetRelayStates, ZeltoSwitch_GetOdometers) follow another: an array
 * shorter than the result receives its first values, and the actual size is the count copied, not
 * the count the result holds, with VI_SUCCESS all the same; a negative array size means no room
 * (nothing is copied, the actual size is 0), unlike a string's; a VI_NULL array returns 0x80000000
 * once the call has run, with the actual size 0; a VI_NULL actual-size pointer returns
 * ZELTOSWITCH_ERROR_NULL_POINTER.
 */
#ifndef ZELTOSWITCH_H
#define ZELTOSWITCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Types ---------------------------------------------------------------------------------- */

typedef int32_t ViInt32;
typedef uint32_t ViUInt32;
typedef int16_t ViInt16;
typedef uint16_t ViUInt16;
typedef int64_t ViInt64;
typedef double ViReal64;
typedef uint16_t ViBoolean;
typedef char ViChar;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViSession;
typedef ViUInt32 ViAttr;

#define VI_NULL 0
#define VI_TRUE ((ViBoolean)1)
#define VI_FALSE ((ViBoolean)0)
#define VI_SUCCESS ((ViStatus)0)

#if defined(__GNUC__)
#define ZELTOSWITCH_API __attribute__((visibility("default")))
#else
#define ZELTOSWITCH_API
#endif

/* ---- Statuses the driver itself returns ----------------------------------------------------- */

#define ZELTOSWITCH_ERROR_CANNOT_RECOVER ((ViStatus)0xBFFA0000)
#define ZELTOSWITCH_ERROR_INVALID_ATTRIBUTE ((ViStatus)0xBFFA000C)
#define ZELTOSWITCH_ERROR_ATTR_NOT_WRITEABLE ((ViStatus)0xBFFA000D)
#define ZELTOSWITCH_ERROR_ATTR_NOT_READABLE ((ViStatus)0xBFFA000E)
#define ZELTOSWITCH_ERROR_INVALID_TYPE ((ViStatus)0xBFFA0015)
#define ZELTOSWITCH_ERROR_NULL_POINTER ((ViStatus)0xBFFA0058)
#define ZELTOSWITCH_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR ((ViStatus)0xBFFA0063)
#define ZELTOSWITCH_ERROR_INVALID_RANGE_IN_SELECTOR ((ViStatus)0xBFFA0064)
#define ZELTOSWITCH_ERROR_UNKNOWN_NAME_IN_SELECTOR ((ViStatus)0xBFFA0065)
#define ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR ((ViStatus)0xBFFA0066)
#define ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE ((ViStatus)0xBFFA1190)
#define ZELTOSWITCH_ERROR_GENERIC ((ViStatus)0x80000000)

/* ---- Attribute IDs: IVI inherent ------------------------------------------------------------ */

#define IVI_ATTR_RANGE_CHECK 1050002
#define IVI_ATTR_QUERY_INSTRUMENT_STATUS 1050003
#define IVI_ATTR_CACHE 1050004
#define IVI_ATTR_SIMULATE 1050005
#define IVI_ATTR_RECORD_COERCIONS 1050006
#define IVI_ATTR_DRIVER_SETUP 1050007
#define IVI_ATTR_INTERCHANGE_CHECK 1050021
#define IVI_ATTR_CHANNEL_COUNT 1050203
#define IVI_ATTR_SPECIFIC_DRIVER_PREFIX 1050302
#define IVI_ATTR_IO_RESOURCE_DESCRIPTOR 1050304
#define IVI_ATTR_LOGICAL_NAME 1050305
#define IVI_ATTR_SUPPORTED_INSTRUMENT_MODELS 1050327
#define IVI_ATTR_GROUP_CAPABILITIES 1050401
#define IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION 1050510
#define IVI_ATTR_INSTRUMENT_MANUFACTURER 1050511
#define IVI_ATTR_INSTRUMENT_MODEL 1050512
#define IVI_ATTR_SPECIFIC_DRIVER_VENDOR 1050513
#define IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION 1050514
#define IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION 1050515
#define IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION 1050516
#define IVI_ATTR_SPECIFIC_DRIVER_REVISION 1050551

/* ---- Attribute IDs: switch class (class enumeration values) --------------------------------- */

#define IVISWTCH_ATTR_IS_SOURCE_CHANNEL 1250001
#define IVISWTCH_ATTR_IS_DEBOUNCED 1250002
#define IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL 1250003
#define IVISWTCH_ATTR_SETTLING_TIME 1250004
#define IVISWTCH_ATTR_BANDWIDTH 1250005
#define IVISWTCH_ATTR_MAX_DC_VOLTAGE 1250006
#define IVISWTCH_ATTR_MAX_AC_VOLTAGE 1250007
#define IVISWTCH_ATTR_MAX_SWITCHING_DC_CURRENT 1250008
#define IVISWTCH_ATTR_MAX_SWITCHING_AC_CURRENT 1250009
#define IVISWTCH_ATTR_MAX_CARRY_DC_CURRENT 1250010
#define IVISWTCH_ATTR_MAX_CARRY_AC_CURRENT 1250011
#define IVISWTCH_ATTR_MAX_SWITCHING_DC_POWER 1250012
#define IVISWTCH_ATTR_MAX_SWITCHING_AC_POWER 1250013
#define IVISWTCH_ATTR_MAX_CARRY_DC_POWER 1250014
#define IVISWTCH_ATTR_MAX_CARRY_AC_POWER 1250015
#define IVISWTCH_ATTR_CHARACTERISTIC_IMPEDANCE 1250016
#define IVISWTCH_ATTR_WIRE_MODE 1250017
#define IVISWTCH_ATTR_NUM_OF_ROWS 1250018
#define IVISWTCH_ATTR_NUM_OF_COLUMNS 1250019
#define IVISWTCH_ATTR_SCAN_LIST 1250020
#define IVISWTCH_ATTR_SCAN_MODE 1250021
#define IVISWTCH_ATTR_TRIGGER_INPUT 1250022
#define IVISWTCH_ATTR_SCAN_ADVANCED_OUTPUT 1250023
#define IVISWTCH_ATTR_IS_SCANNING 1250024
#define IVISWTCH_ATTR_SCAN_DELAY 1250025
#define IVISWTCH_ATTR_CONTINUOUS_SCAN 1250026

/* ---- Attribute IDs: product (product enumeration values) ------------------------------------ */

#define ZELTOSWITCH_ATTR_SCAN_ADVANCED_OUTPUT 1150023
#define ZELTOSWITCH_ATTR_TRIGGER_INPUT 1150025
#define ZELTOSWITCH_ATTR_PARALLEL_IO_OUTPUT_ENABLE_MASK 1150030
#define ZELTOSWITCH_ATTR_PARALLEL_IO_DATA 1150031
#define ZELTOSWITCH_ATTR_LIST_OF_CHANNELS 1150033
#define ZELTOSWITCH_ATTR_LIST_OF_PARALLEL_IOS 1150034
#define ZELTOSWITCH_ATTR_LIST_OF_ATTENUATORS 1150035
#define ZELTOSWITCH_ATTR_ATTENUATOR_SETTING 1150036
#define ZELTOSWITCH_ATTR_VERIFY_RELAY_STATE 1150037
#define ZELTOSWITCH_ATTR_SERIAL_NUMBER 1150038
#define ZELTOSWITCH_ATTR_MAX_CARRY_AC_CURRENT 1150039
#define ZELTOSWITCH_ATTR_WIRE_MODE 1150040
#define ZELTOSWITCH_ATTR_MAX_SWITCHING_AC_CURRENT 1150041
#define ZELTOSWITCH_ATTR_MAX_CARRY_AC_POWER 1150042
#define ZELTOSWITCH_ATTR_MAX_SWITCHING_AC_POWER 1150043
#define ZELTOSWITCH_ATTR_MAX_AC_VOLTAGE 1150044
#define ZELTOSWITCH_ATTR_BANDWIDTH 1150045
#define ZELTOSWITCH_ATTR_MAX_CARRY_DC_CURRENT 1150046
#define ZELTOSWITCH_ATTR_MAX_SWITCHING_DC_CURRENT 1150047
#define ZELTOSWITCH_ATTR_MAX_CARRY_DC_POWER 1150048
#define ZELTOSWITCH_ATTR_MAX_DC_VOLTAGE 1150049
#define ZELTOSWITCH_ATTR_MAX_SWITCHING_DC_POWER 1150050
#define ZELTOSWITCH_ATTR_CHARACTERISTIC_IMPEDANCE 1150051
#define ZELTOSWITCH_ATTR_SETTLING_TIME 1150052
#define ZELTOSWITCH_ATTR_IS_CONFIGURATION_CHANNEL 1150053
#define ZELTOSWITCH_ATTR_IS_SOURCE_CHANNEL 1150054
#define ZELTOSWITCH_ATTR_IS_DEBOUNCED 1150055
#define ZELTOSWITCH_ATTR_CONTINUOUS_SCAN 1150056
#define ZELTOSWITCH_ATTR_SCAN_DELAY 1150057
#define ZELTOSWITCH_ATTR_IS_SCANNING 1150058
#define ZELTOSWITCH_ATTR_SCAN_LIST 1150059
#define ZELTOSWITCH_ATTR_SCAN_MODE 1150060
#define ZELTOSWITCH_ATTR_NUM_OF_COLUMNS 1150061
#define ZELTOSWITCH_ATTR_NUM_OF_ROWS 1150062
#define ZELTOSWITCH_ATTR_PARALLEL_IO_COUNT 1151000
#define ZELTOSWITCH_ATTR_ATTENUATOR_COUNT 1151001
#define ZELTOSWITCH_ATTR_LIST_OF_RELAYS 1151002
#define ZELTOSWITCH_ATTR_SELF_TEST_REPORT 1151003
#define ZELTOSWITCH_ATTR_INSTRUMENT_HARDWARE_REVISION 1151004
#define ZELTOSWITCH_ATTR_FP_OPEN_ENABLED 1151005
#define ZELTOSWITCH_ATTR_FP_OPEN_DETECTION 1151006
#define ZELTOSWITCH_ATTR_FP_OPEN_CURRENT_STATUS 1151007
#define ZELTOSWITCH_ATTR_FP_OPEN_LATCHED_STATUS 1151008

/* ---- Switch class values (the functions without "Ex" and the IVISWTCH_ATTR_* attributes) ----- */

#define IVISWTCH_VAL_PATH_AVAILABLE 1
#define IVISWTCH_VAL_PATH_EXISTS 2
#define IVISWTCH_VAL_PATH_UNSUPPORTED 3
#define IVISWTCH_VAL_RSRC_IN_USE 4
#define IVISWTCH_VAL_SOURCE_CONFLICT 5
#define IVISWTCH_VAL_CHANNEL_NOT_AVAILABLE 6

#define IVISWTCH_VAL_NONE 0
#define IVISWTCH_VAL_BREAK_BEFORE_MAKE 1
#define IVISWTCH_VAL_BREAK_AFTER_MAKE 2

#define IVISWTCH_VAL_IMMEDIATE 1
#define IVISWTCH_VAL_EXTERNAL 2
#define IVISWTCH_VAL_SOFTWARE_TRIG 3
#define IVISWTCH_VAL_GPIB_SRQ 5
#define IVISWTCH_VAL_TTL0 111
#define IVISWTCH_VAL_TTL1 112
#define IVISWTCH_VAL_TTL2 113
#define IVISWTCH_VAL_TTL3 114
#define IVISWTCH_VAL_TTL4 115
#define IVISWTCH_VAL_TTL5 116
#define IVISWTCH_VAL_TTL6 117
#define IVISWTCH_VAL_TTL7 118
#define IVISWTCH_VAL_ECL0 119
#define IVISWTCH_VAL_ECL1 120
#define IVISWTCH_VAL_PXI_STAR 125
#define IVISWTCH_VAL_RTSI_0 140
#define IVISWTCH_VAL_RTSI_1 141
#define IVISWTCH_VAL_RTSI_2 142
#define IVISWTCH_VAL_RTSI_3 143
#define IVISWTCH_VAL_RTSI_4 144
#define IVISWTCH_VAL_RTSI_5 145
#define IVISWTCH_VAL_RTSI_6 146

/* ---- Product values (the "Ex" functions and the ZELTOSWITCH_ATTR_* attributes) -------------- */

#define ZELTOSWITCH_VAL_PATH_AVAILABLE 100
#define ZELTOSWITCH_VAL_PATH_EXISTS 101
#define ZELTOSWITCH_VAL_PATH_UNSUPPORTED 102
#define ZELTOSWITCH_VAL_PATH_RSRC_IN_USE 103
#define ZELTOSWITCH_VAL_PATH_SOURCE_CONFLICT 104
#define ZELTOSWITCH_VAL_PATH_CHANNEL_NOT_AVAILABLE 105
#define ZELTOSWITCH_VAL_PATH_CHANNEL_ONE_UNKNOWN 106
#define ZELTOSWITCH_VAL_PATH_CHANNEL_TWO_UNKNOWN 107
#define ZELTOSWITCH_VAL_PATH_CANNOT_CONNECT_TO_ITSELF 108
#define ZELTOSWITCH_VAL_PATH_WIRE_MODE_MISMATCH 109

/* Scan modes come in two families that number the same three modes differently, and each family's
 * functions take the other's numbers without a word, running another mode:
 *   ZeltoSwitch_ConfigureScanList and IVISWTCH_ATTR_SCAN_MODE take IVISWTCH_VAL_NONE (0),
 *     IVISWTCH_VAL_BREAK_BEFORE_MAKE (1) and IVISWTCH_VAL_BREAK_AFTER_MAKE (2);
 *   ZeltoSwitch_ConfigureScanListEx and ZELTOSWITCH_ATTR_SCAN_MODE take the values below,
 *     ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE (0), _BREAK_AFTER_MAKE (1) and _NONE (2).
 * Given to an Ex function, IVISWTCH_VAL_NONE runs break before make, IVISWTCH_VAL_BREAK_BEFORE_MAKE
 * runs break after make, IVISWTCH_VAL_BREAK_AFTER_MAKE runs none; given to a class function,
 * ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE runs none, _BREAK_AFTER_MAKE runs break before make and
 * _NONE runs break after make. Use each function's own constants. */
#define ZELTOSWITCH_VAL_SCAN_MODE_BREAK_BEFORE_MAKE 0
#define ZELTOSWITCH_VAL_SCAN_MODE_BREAK_AFTER_MAKE 1
#define ZELTOSWITCH_VAL_SCAN_MODE_NONE 2

#define ZELTOSWITCH_VAL_TRIGGER_INPUT_IMMEDIATE 1
#define ZELTOSWITCH_VAL_TRIGGER_INPUT_EXTERNAL 2
#define ZELTOSWITCH_VAL_TRIGGER_INPUT_SW_TRIG_FUNC 3
#define ZELTOSWITCH_VAL_TRIGGER_INPUT_PXI_STAR 125
#define ZELTOSWITCH_VAL_TRIGGER_INPUT_BPL0 1000 /* BPL0 .. BPL7: 1000 .. 1007 */
#define ZELTOSWITCH_VAL_TRIGGER_INPUT_PXI0 1100 /* PXI0 .. PXI7: 1100 .. 1107 */
#define ZELTOSWITCH_VAL_TRIGGER_INPUT_PXIE_DSTARB 1120
#define ZELTOSWITCH_VAL_TRIGGER_INPUT_LXI_SYNC 1200

#define ZELTOSWITCH_VAL_ADVANCED_OUTPUT_NONE 0
#define ZELTOSWITCH_VAL_ADVANCED_OUTPUT_EXTERNAL 2
#define ZELTOSWITCH_VAL_ADVANCED_OUTPUT_PXI_STAR 125
#define ZELTOSWITCH_VAL_ADVANCED_OUTPUT_BPL0 1000 /* BPL0 .. BPL7: 1000 .. 1007 */
#define ZELTOSWITCH_VAL_ADVANCED_OUTPUT_PXI0 1100 /* PXI0 .. PXI7: 1100 .. 1107 */
#define ZELTOSWITCH_VAL_ADVANCED_OUTPUT_PXIE_DSTARC 1121
#define ZELTOSWITCH_VAL_ADVANCED_OUTPUT_LXI_SYNC 1200

/* Relay states; open (600) and closed (601) are never returned: the driver knows what it commanded. */
#define ZELTOSWITCH_VAL_RELAY_STATE_OPEN 600
#define ZELTOSWITCH_VAL_RELAY_STATE_CLOSED 601
#define ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_OPEN 602
#define ZELTOSWITCH_VAL_RELAY_STATE_COMMANDED_CLOSED 603
#define ZELTOSWITCH_VAL_RELAY_STATE_INDETERMINATE 1004

#define ZELTOSWITCH_VAL_SELF_TEST_STATUS_SUCCESS 0
#define ZELTOSWITCH_VAL_SELF_TEST_STATUS_FAILED 1
#define ZELTOSWITCH_VAL_SELF_TEST_STATUS_RUNNING 2
#define ZELTOSWITCH_VAL_SELF_TEST_STATUS_NOT_STARTED 3
#define ZELTOSWITCH_VAL_SELF_TEST_STATUS_WARNING 4
#define ZELTOSWITCH_VAL_SELF_TEST_STATUS_ERROR 5

#define ZELTOSWITCH_VAL_DETECTION_RISE 1000
#define ZELTOSWITCH_VAL_DETECTION_FALL 1001
#define ZELTOSWITCH_VAL_DETECTION_HIGH 1002
#define ZELTOSWITCH_VAL_DETECTION_LOW 1003

/* ---- Sessions ------------------------------------------------------------------------------- */

/* A VI_NULL Vi returns ZELTOSWITCH_ERROR_NULL_POINTER. When the driver cannot be initialised, *Vi
 * stays VI_NULL and the error is kept for VI_NULL: read it with ZeltoSwitch_GetError(VI_NULL, ...).
 * The resource name is a ViRsrc, as the IVI prototypes give it; the driver only reads it. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_init(ViRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset,
                                          ViSession* Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_InitWithOptions(ViRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset,
                                                     ViConstString OptionString, ViSession* Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_close(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_LockSession(ViSession Vi, ViBoolean* CallerHasLock);
ZELTOSWITCH_API ViStatus ZeltoSwitch_UnlockSession(ViSession Vi, ViBoolean* CallerHasLock);
/* Every error status leaves its code and a text in an error record: the session's, or, where there
 * is no session (a failed open, VI_NULL, a closed or unknown handle, which gives
 * ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE), the record of VI_NULL, which each thread has its own of.
 * A record describes the first error since it was last read or cleared; a warning in it gives way
 * to a later error. ZeltoSwitch_GetError reads it by the string rule above; a call that copies the
 * text (a buffer and a size other than 0) also clears it, one with size 0 only returns the size
 * needed and leaves it. An empty record gives 0 and "". When GetError itself fails, *ErrorCode
 * becomes 0 and the description "". ZeltoSwitch_ClearError empties the record. A success writes no
 * record; ZeltoSwitch_error_message gives a status's general text, not what happened. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetError(ViSession Vi, ViStatus* ErrorCode,
                                              ViInt32 ErrorDescriptionBufferSize, ViChar ErrorDescription[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ClearError(ViSession Vi);

/* ---- Attributes ----------------------------------------------------------------------------- */

/* RepCapIdentifier names the channels, attenuators or parallel I/O ports of their attributes
 * (docs/attributes.md says what each attribute applies to); other attributes ignore it.
 * A name holds its card's slot, as ZeltoSwitch_GetChannelName and ZELTOSWITCH_ATTR_LIST_OF_CHANNELS
 * give it: "1!CH1", in any letter case ("1!ch1"). On a session of one card, attenuator and parallel
 * I/O port names may leave the slot out ("ATT1", "P0"); channel names never may. A list or a
 * bracketed list names several ("1!CH1,1!CH2", "[1!CH1,1!CH2]"): a getter reads the first, yet
 * every name must exist; a setter writes each in turn. Only setters take ranges, and only of names
 * that begin with a letter, which leaves the slot-less names of a one-card session ("P0-P1": P0
 * and P1); a range of slot-qualified names ("1!CH1-1!CH3") is refused as badly formed. An unknown
 * name returns 0xBFFA0067. No attribute is of type ViInt64 or ViSession: those functions only
 * report the type. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetAttributeViInt32(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViInt32* AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetAttributeViInt64(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViInt64* AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetAttributeViReal64(ViSession Vi, ViConstString RepCapIdentifier,
                                                          ViAttr AttributeID, ViReal64* AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetAttributeViBoolean(ViSession Vi, ViConstString RepCapIdentifier,
                                                           ViAttr AttributeID, ViBoolean* AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetAttributeViSession(ViSession Vi, ViConstString RepCapIdentifier,
                                                           ViAttr AttributeID, ViSession* AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier,
                                                          ViAttr AttributeID,
                                                          ViInt32 AttributeValueBufferSize,
                                                          ViChar AttributeValue[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetAttributeViInt32(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViInt32 AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetAttributeViInt64(ViSession Vi, ViConstString RepCapIdentifier,
                                                         ViAttr AttributeID, ViInt64 AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetAttributeViReal64(ViSession Vi, ViConstString RepCapIdentifier,
                                                          ViAttr AttributeID, ViReal64 AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetAttributeViBoolean(ViSession Vi, ViConstString RepCapIdentifier,
                                                           ViAttr AttributeID, ViBoolean AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetAttributeViSession(ViSession Vi, ViConstString RepCapIdentifier,
                                                           ViAttr AttributeID, ViSession AttributeValue);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetAttributeViString(ViSession Vi, ViConstString RepCapIdentifier,
                                                          ViAttr AttributeID, ViConstString AttributeValue);

/* ---- Path: class values; the "Ex" twins take and give product values ------------------------ */

/* Channel names as the selectors above give them; on a session of one card the slot may be left
 * out ("COM", "CH1"). Letter case counts here. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_CanConnect(ViSession Vi, ViConstString Channel1, ViConstString Channel2,
                                                ViInt32* PathCapability);
ZELTOSWITCH_API ViStatus ZeltoSwitch_CanConnectEx(ViSession Vi, ViConstString Channel1,
                                                  ViConstString Channel2, ViInt32* RetVal);
ZELTOSWITCH_API ViStatus ZeltoSwitch_Connect(ViSession Vi, ViConstString Channel1, ViConstString Channel2);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ConnectEx(ViSession Vi, ViConstString Channel1, ViConstString Channel2);
ZELTOSWITCH_API ViStatus ZeltoSwitch_Disconnect(ViSession Vi, ViConstString Channel1, ViConstString Channel2);
ZELTOSWITCH_API ViStatus ZeltoSwitch_DisconnectEx(ViSession Vi, ViConstString Channel1,
                                                  ViConstString Channel2);
ZELTOSWITCH_API ViStatus ZeltoSwitch_DisconnectAll(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_DisconnectAllEx(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_WaitForDebounce(ViSession Vi, ViInt32 MaximumTime);
ZELTOSWITCH_API ViStatus ZeltoSwitch_WaitForDebounceEx(ViSession Vi, ViInt32 MaximumTime);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetPath(ViSession Vi, ViConstString Channel1, ViConstString Channel2,
                                             ViInt32 BufferSize, ViChar Path[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetPathEx(ViSession Vi, ViConstString Channel1, ViConstString Channel2,
                                               ViInt32 BufferSize, ViChar Path[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetPath(ViSession Vi, ViConstString PathList);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetPathEx(ViSession Vi, ViConstString PathList);
/* *IsDebounced reads VI_FALSE after every failure. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_IsDebounced(ViSession Vi, ViBoolean* IsDebounced);

/* ---- Scan ----------------------------------------------------------------------------------- */

ZELTOSWITCH_API ViStatus ZeltoSwitch_AbortScan(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_AbortScanEx(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_InitiateScan(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_InitiateScanEx(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SendSoftwareTrigger(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SendSoftwareTriggerEx(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_WaitForScanComplete(ViSession Vi, ViInt32 MaximumTime);
ZELTOSWITCH_API ViStatus ZeltoSwitch_WaitForScanCompleteEx(ViSession Vi, ViInt32 MaximumTime);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ConfigureScanList(ViSession Vi, ViConstString ScanList,
                                                       ViInt32 ScanMode);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ConfigureScanListEx(ViSession Vi, ViConstString ScanList,
                                                         ViInt32 ScanMode);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ConfigureScanTrigger(ViSession Vi, ViReal64 ScanDelay,
                                                          ViInt32 TriggerInput, ViInt32 ScanAdvancedOutput);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ConfigureScanTriggerEx(ViSession Vi, ViReal64 ScanDelay,
                                                            ViInt32 TriggerInput, ViInt32 ScanAdvancedOutput);
/* *IsScanning reads VI_FALSE after every failure. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_IsScanning(ViSession Vi, ViBoolean* IsScanning);
/* Only VI_TRUE (1) turns continuous scanning on; every other value turns it off. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_SetContinuousScan(ViSession Vi, ViBoolean ContinuousScan);

/* ---- Utility and identity ------------------------------------------------------------------- */

ZELTOSWITCH_API ViStatus ZeltoSwitch_reset(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ResetWithDefaults(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_Disable(ViSession Vi);
/* The test result is narrowed to 16 bits, as the IVI-C signature has it; the message takes 256 bytes. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_self_test(ViSession Vi, ViInt16* TestResult, ViChar TestMessage[256]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_error_query(ViSession Vi, ViInt32* ErrorCode, ViChar ErrorMessage[256]);
/* When the driver revision does not fit in 256 bytes it is cut without a status saying so. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_revision_query(ViSession Vi, ViChar DriverRev[256],
                                                    ViChar InstrRev[256]);
/* Needs no session (VI_NULL is fine); a status without a text gives "" and 0. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_error_message(ViSession Vi, ViStatus ErrorCode,
                                                   ViChar ErrorMessage[256]);

/* ---- Driver operation ----------------------------------------------------------------------- */

ZELTOSWITCH_API ViStatus ZeltoSwitch_InvalidateAllAttributes(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ClearInterchangeWarnings(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ResetInterchangeCheck(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetNextCoercionRecord(ViSession Vi, ViInt32 BufferSize, ViChar Record[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetNextInterchangeWarning(ViSession Vi, ViInt32 BufferSize,
                                                               ViChar InterchangeWarning[]);

/* ---- Relays, exclude lists, stored states and log files ------------------------------------- */

/* Relay names hold their card's slot ("1!K1"), which a session of one card may leave out ("K1");
 * a list separates them with commas ("1!K1,1!K2") and has no ranges. Letter case counts. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_CloseRelays(ViSession Vi, ViConstString RelayList);
ZELTOSWITCH_API ViStatus ZeltoSwitch_OpenRelays(ViSession Vi, ViConstString RelayList);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ExternalConnection(ViSession Vi, ViConstString ChannelList1,
                                                        ViConstString ChannelList2);
ZELTOSWITCH_API ViStatus ZeltoSwitch_AddPathLevelExcludeList(ViSession Vi, ViConstString ExclusiveChannels,
                                                             ViConstString ExcludeListName);
ZELTOSWITCH_API ViStatus ZeltoSwitch_AddRelayLevelExcludeList(ViSession Vi, ViConstString ExclusiveRelays,
                                                              ViConstString ExcludeListName);
ZELTOSWITCH_API ViStatus ZeltoSwitch_RemovePathLevelExcludeList(ViSession Vi, ViConstString ExcludeListName);
ZELTOSWITCH_API ViStatus ZeltoSwitch_RemoveRelayLevelExcludeList(ViSession Vi, ViConstString ExcludeListName);
ZELTOSWITCH_API ViStatus ZeltoSwitch_LoadState(ViSession Vi, ViInt32 ID);
ZELTOSWITCH_API ViStatus ZeltoSwitch_OpenLogFile(ViSession Vi, ViConstString FileName,
                                                 ViConstString AccessMode);
ZELTOSWITCH_API ViStatus ZeltoSwitch_CloseLogFile(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetRelayState(ViSession Vi, ViConstString RelayName, ViInt32* RetVal);
/* Reserved is ignored. *StatesActualSize receives the number of states copied, at most StatesArraySize. */
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetRelayStates(ViSession Vi, ViInt32 Reserved, ViConstString RelayList,
                                                    ViInt32 StatesArraySize, ViInt32 States[],
                                                    ViInt32* StatesActualSize);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetOdometers(ViSession Vi, ViConstString RelayNames,
                                                  ViInt32 OdometersArraySize, ViInt32 OdometersArray[],
                                                  ViInt32* OdometersArrayActualSize);

/* ---- Self-test and front-panel open --------------------------------------------------------- */

ZELTOSWITCH_API ViStatus ZeltoSwitch_SelfTestInitiate(ViSession Vi);
ZELTOSWITCH_API ViStatus ZeltoSwitch_SelfTestGetStatus(ViSession Vi, ViInt32* Status, ViInt32 BufferSize,
                                                       ViChar Message[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_ResetLatchedStatus(ViSession Vi);

/* ---- Names of channels, attenuators and parallel I/O ports ---------------------------------- */

ZELTOSWITCH_API ViStatus ZeltoSwitch_GetChannelName(ViSession Vi, ViInt32 Index, ViInt32 BufferSize,
                                                    ViChar Name[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetAttenuatorName(ViSession Vi, ViInt32 Index, ViInt32 BufferSize,
                                                       ViChar Name[]);
ZELTOSWITCH_API ViStatus ZeltoSwitch_GetParallelIOName(ViSession Vi, ViInt32 Index, ViInt32 BufferSize,
                                                       ViChar Name[]);

#ifdef __cplusplus
}
#endif

#endif /* ZELTOSWITCH_H */
