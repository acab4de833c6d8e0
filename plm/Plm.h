/*
 * Plm: the client library of the traffic accounting server.
 *
 * One connection object per handle. Every entry point takes 32-bit integers,
 * pointers and NUL-terminated UTF-8 texts; the caller removes the arguments
 * (C calling convention). Texts the library returns stay valid until the
 * next call on the same handle and are copied by the caller.
 *
 * The library may be called from two threads at once on one handle: one
 * thread inside PlmReceive, PlmBusy or PlmConnect while the other sends,
 * disconnects, asks the state or reads. No call blocks longer than its
 * timeout. An unknown handle is answered safely (error or empty result).
 */
#ifndef PLM_H
#define PLM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PLM_API __attribute__((visibility("default")))
#else
#define PLM_API
#endif

typedef int32_t PlmHandle;

/* An unsigned 64-bit counter as two 32-bit halves, low half first. */
typedef struct PlmCounter64 {
    uint32_t Low;
    uint32_t High;
} PlmCounter64;

/* A point and a rectangle in bottom-left canvas coordinates; the right and
 * top edges of a rectangle are inclusive. */
typedef struct PlmPoint {
    int32_t X;
    int32_t Y;
} PlmPoint;

typedef struct PlmRect {
    int32_t Left;
    int32_t Bottom;
    int32_t Right;
    int32_t Top;
} PlmRect;

/* Error results. */
#define PLM_E_NOT_FOUND   (-1) /* server not found: name not resolved, refused, unreachable */
#define PLM_E_TIMEOUT     (-2) /* operation timeout */
#define PLM_E_RESET       (-3) /* connection reset while linking */
#define PLM_E_RECEIVE     (-4) /* data receive error during the session */
#define PLM_E_WRONG       (-5) /* wrong answer: a frame that breaks the protocol */
#define PLM_E_NO_RULES    (-7) /* the server holds no rules */

/* Reply kinds of PlmReceive; any other kind means nothing arrived. */
#define PLM_REPLY_GROUPS     0
#define PLM_REPLY_STATISTICS 1
#define PLM_REPLY_RULES      2
#define PLM_REPLY_NONE       3

/* PlmState: 0 no connection, PLM_STATE_SENDING while a request is being
 * sent, any other value connected. A connect under way or failed and a
 * session that broke keep a non-zero state until PlmDisconnect, so that
 * the caller still sees the link when it reports the error. */
#define PLM_STATE_NONE      0
#define PLM_STATE_CONNECTED 1
#define PLM_STATE_LINKING   2   /* PlmConnect under way, or it failed */
#define PLM_STATE_BROKEN    3   /* a receive or send failed; reported once */
#define PLM_STATE_SENDING   21

/* Buffer sizes the caller provides (the sizes are not passed). The library
 * never writes more: a rules text is cut to PLM_RULES_TEXT_SIZE - 1 bytes
 * at a UTF-8 character boundary, a period text holds at most 27
 * characters, and a request at most requestLimit characters (a request
 * that would not fit is left empty). Each is NUL-terminated. */
#define PLM_PERIOD_SIZE     28    /* each of PlmPeriod's two buffers: 27 characters + NUL */
#define PLM_RULES_TEXT_SIZE 30720 /* PlmRules' text buffer, NUL included */

PLM_API PlmHandle PlmCreate(void);
PLM_API int32_t PlmDestroy(PlmHandle h);
PLM_API int32_t PlmConnect(PlmHandle h, const char *address, uint16_t port, int32_t pointCount);
PLM_API int32_t PlmDisconnect(PlmHandle h);
PLM_API int32_t PlmState(PlmHandle h);
PLM_API int32_t PlmSend(PlmHandle h, const char *request);
PLM_API int32_t PlmReceive(PlmHandle h, int32_t *kind);
PLM_API int32_t PlmGroupCount(PlmHandle h);
PLM_API const char *PlmGroup(PlmHandle h, int32_t group, int32_t *courseCount);
PLM_API const char *PlmCourse(PlmHandle h, int32_t group, int32_t course,
                              PlmCounter64 *sent, PlmCounter64 *received,
                              int32_t *sendSpeed, int32_t *receiveSpeed);
PLM_API int32_t PlmGroupSpeed(PlmHandle h, int32_t group);
PLM_API int32_t PlmGraphSetup(PlmHandle h, const PlmRect *rect, int32_t scaleSeconds, PlmPoint *points);
PLM_API int32_t PlmCourseGraph(PlmHandle h, int32_t group, int32_t course, int32_t kind,
                               const PlmRect *rect, PlmPoint *points);
PLM_API int32_t PlmBusy(PlmHandle h);
PLM_API int32_t PlmGroupGraph(PlmHandle h, int32_t group, const PlmRect *rect, PlmPoint *points);
PLM_API int32_t PlmGraphPhase(PlmHandle h);
PLM_API int32_t PlmGroupPeak(PlmHandle h, int32_t group);
PLM_API int32_t PlmPeriod(PlmHandle h, char *start, char *end);
PLM_API int32_t PlmGroupSent(PlmHandle h, int32_t group, PlmCounter64 *sent);
PLM_API int32_t PlmGroupReceived(PlmHandle h, int32_t group, PlmCounter64 *received);
PLM_API int32_t PlmRules(PlmHandle h, int32_t group, int32_t course, char *text,
                         char *request, int32_t requestLimit);

#ifdef __cplusplus
}
#endif

#endif
