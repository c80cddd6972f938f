// The C interface of the keyboard service library (libUsbRelay.so / UsbRelay.dll): the
// contract between the tool's device layer, which calls it, and usbrelay/, which implements it.
//
// The configuration tool never opens the keyboard itself: it loads this library at run time,
// looks up these twelve exports by name and talks through them. Every request that addresses
// an interface names it with a 16-byte descriptor and carries a request key (see
// device/RequestKey.h) computed over exactly the values passed in that call; the library
// recomputes the key and refuses a call whose key does not match.
//
// References inside the records are pointer-sized, so on 64-bit the records keep the field
// offsets of the 32-bit layout up to the first pointer and grow after it.
#ifndef TAVRIX_DEVICE_USBRELAYINTERFACE_H
#define TAVRIX_DEVICE_USBRELAYINTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Report delivered to a consumer-control read: the report bytes are reached through `data`,
 * which sits at offset 28 on 32-bit and 32 on 64-bit builds. */
typedef struct UsbRelayReportRecord {
    uint32_t reserved[7];
    const uint8_t* data;
} UsbRelayReportRecord;

/* The library's record of one registered request. */
typedef struct UsbRelayRequestRecord {
    uint32_t tag;        /* the tag given at registration */
    uint32_t count;      /* kind 1: bytes delivered; kind 0: matching keyboards now present */
    const uint8_t* data; /* kind 1, control read: the delivered bytes */
    const UsbRelayReportRecord* report; /* kind 1, consumer read: the report record */
} UsbRelayRequestRecord;

enum { UsbRelayEventPresence = 0, UsbRelayEventData = 1 };

typedef struct UsbRelayEventRecord {
    uint32_t kind; /* UsbRelayEventPresence or UsbRelayEventData */
    uint32_t reserved;
    const UsbRelayRequestRecord* request;
} UsbRelayEventRecord;

/* Called on one of the library's threads for every event of a registered request.
 * Must return 1. */
typedef int (*UsbRelayCallback)(const UsbRelayEventRecord* event);

/* Selects the library's back-end (TAVRIX_DEVICE=virtual, or hidapi when unset) and starts it.
 * Result > 0 on success; 0 for an unknown TAVRIX_DEVICE or a HID layer that does not start.
 * A second Init while running returns 1 and changes nothing. */
typedef int (*UsbRelayInitFn)(int reserved);
/* Diagnostics switch; level 0 is silent. */
typedef int (*UsbRelayDebugFn)(int level);
/* Stops the back-end and drops every registered request. */
typedef int (*UsbRelayEndFn)(void);
/* Number of keyboards matching `descriptor` (0 = none). `callback` and `tag` must be 0. */
typedef int (*UsbRelayRequestGetDeviceCountFn)(const uint8_t descriptor[16],
                                               UsbRelayCallback callback, uint32_t tag,
                                               uint32_t key, int reserved);
/* Removes a registered request: 1 when it was removed; unit id 0 (never registered) is
 * accepted, does nothing and returns 1; an unknown unit id returns 0. No event reaches a
 * request after it was removed. */
typedef int (*UsbRelayDeleteRequestFromUnitIdFn)(uint32_t unitId);
/* Removes every request registered with `callback`. */
typedef int (*UsbRelayDeleteRequestFromHandleFn)(UsbRelayCallback callback);
/* Sends one output report without registering anything; same shape as RequestWriteOne. */
typedef int (*UsbRelayRequestWriteFn)(const uint8_t descriptor[16], UsbRelayCallback callback,
                                      uint32_t tag, const uint8_t* data, int length, uint32_t key,
                                      int reserved);
/* Sends one output report to the interface; > 0 when it was sent. */
typedef int (*UsbRelayRequestWriteOneFn)(const uint8_t descriptor[16], UsbRelayCallback callback,
                                         uint32_t tag, const uint8_t* data, int length,
                                         uint32_t key, int reserved);
/* Sends a status (output report) and registers it under a new unit id written to *unitId.
 * Result > 0 when the report was sent. RequestStatusGet returns the last one sent. */
typedef int (*UsbRelayRequestStatusWriteFn)(const uint8_t descriptor[16], UsbRelayCallback callback,
                                            uint32_t tag, const uint8_t* data, int length,
                                            uint32_t key, uint32_t* unitId);
/* Reads the last status written to the interface into `data`; returns the byte count. */
typedef int (*UsbRelayRequestStatusGetFn)(const uint8_t descriptor[16], uint8_t* data,
                                          int capacity);
/* Registers a read; every report the interface sends arrives as event kind 1, and every change
 * in the number of matching keyboards as event kind 0. The unit id is written to *unitId.
 * Result 1 when registered, 0 when refused (wrong key, no callback, unknown interface).
 * Events of all requests arrive on one library thread, in order; a callback may call back
 * into the library. Except: a report on the control interface (a command reply) is handed to
 * its callbacks on the thread that read it, after every earlier control-interface event, and
 * that callback must not call back into the library. */
typedef int (*UsbRelayRequestAsyncReadFn)(const uint8_t descriptor[16], UsbRelayCallback callback,
                                          uint32_t tag, uint32_t key, uint32_t* unitId);
/* Feature reports are not used by the keyboard; always 0. */
typedef int (*UsbRelayRequestStatusSetFeatureFn)(const uint8_t descriptor[16], const uint8_t* data,
                                                 int length);

#ifdef __cplusplus
}
#endif

#endif
