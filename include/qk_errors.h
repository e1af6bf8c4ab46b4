/* QK_Log: the error registry, a process-wide mailbox of integer error codes.
 *
 * Any module posts codes under a key of its choosing (an integer or an address
 * cast to uintptr_t; keys are compared for equality, nothing else); any module
 * takes them out again, oldest first. Reading removes: two readers of one key
 * never receive the same posted code. Codes are never interpreted; 0 may be
 * posted, but is also what get_error answers when nothing is pending.
 *
 * Thread safety: all four functions may be called from any thread at any time,
 * also before QKLogInit. They share one timed lock and never wait long for it:
 * set_error gives up after 1000 ms (the code is then lost), the others after
 * 100 ms (get_error then answers 0 and removes nothing; the clears clear
 * nothing). A timeout is not reported.
 *
 * Ownership: the registry allocates and frees its own memory; callers hand in
 * and receive plain values only. */
#ifndef QK_ERRORS_H
#define QK_ERRORS_H

#include <stdint.h>

#include "qk_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Appends code to the key's queue (creating the queue on first use). */
QK_API void set_error(uintptr_t key, int code);

/* Removes and returns the key's oldest pending code; 0 when none is pending. */
QK_API int get_error(uintptr_t key);

/* Drops every pending code of the key. */
QK_API void clear_error(uintptr_t key);

/* Drops every pending code of every key. */
QK_API void clear_all_errors(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QK_ERRORS_H */
