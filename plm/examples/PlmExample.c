/*
 * A small client of libplm in plain C: connects to plm-server, waits for
 * the group list, asks for statistics, prints the courses, a graph and the
 * period, and fetches one rules text through the delayed request.
 *
 *   plm-example [ADDRESS] PORT
 *
 * Exits 0 when every step worked, 1 otherwise.
 */
#include "Plm.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define POINT_COUNT 10

/* Polls until a reply of the wanted kind arrives; 0 on success. */
static int waitFor(PlmHandle h, int32_t wanted)
{
    /* The kind is reset before each call, and replies of other kinds are dropped. After 2000 calls
       without the wanted reply the function gives up with -1. */
    for (int turn = 0; turn < 2000; ++turn) {
        int32_t kind = PLM_REPLY_NONE;
        int32_t result = PlmReceive(h, &kind);
        if (result < 0) {
            fprintf(stderr, "receive failed: %d\n", result);
            return -1;
        }
        if (kind == wanted)
            return 0;
    }
    fprintf(stderr, "no reply of kind %d\n", wanted);
    return -1;
}

static unsigned long long counter(PlmCounter64 c)
{
    /* The cast widens High before the shift, since a 32-bit value must not be shifted by 32. High
       1 and Low 5 give 4294967301. */
    return ((unsigned long long)c.High << 32) | c.Low;
}

int main(int argc, char **argv)
{
    const char *address = argc > 2 ? argv[1] : "127.0.0.1";
    int port = argc > 1 ? atoi(argv[argc - 1]) : 5460;

    PlmHandle h = PlmCreate();
    int32_t result = PlmConnect(h, address, (uint16_t)port, POINT_COUNT);
    if (result < 0) {
        fprintf(stderr, "connect failed: %d\n", result);
        return 1;
    }
    /* The group list comes without a request from here; the group count and names below are read
       only once it has arrived. */
    if (waitFor(h, PLM_REPLY_GROUPS) != 0)
        return 1;

    int32_t groups = PlmGroupCount(h);
    printf("%d groups\n", groups);
    if (groups < 1)
        return 1;

    if (PlmSend(h, "STAT") < 0 || waitFor(h, PLM_REPLY_STATISTICS) != 0)
        return 1;

    for (int32_t g = 0; g < groups; ++g) {
        int32_t courses = 0;
        const char *name = PlmGroup(h, g, &courses);
        PlmCounter64 sent, received;
        PlmGroupSent(h, g, &sent);
        PlmGroupReceived(h, g, &received);
        printf("group %d \"%s\": %d courses, sent %llu, received %llu, speed %d\n", g, name, courses,
               counter(sent), counter(received), PlmGroupSpeed(h, g));
        for (int32_t c = 0; c < courses; ++c) {
            int32_t sendSpeed, receiveSpeed;
            const char *course = PlmCourse(h, g, c, &sent, &received, &sendSpeed, &receiveSpeed);
            if (!course)
                return 1;
            printf("  \"%s\": sent %llu, received %llu, speeds %d/%d\n", course, counter(sent),
                   counter(received), sendSpeed, receiveSpeed);
        }
    }
    /* The protocol allows 1000000 courses in all, so index 1000000 cannot exist and the lookup
       must give NULL. */
    if (PlmCourse(h, 0, 1000000, NULL, NULL, NULL, NULL) != NULL)
        return 1;

    /* One more statistics reply, so that the graph has two samples. */
    if (PlmSend(h, "STAT") < 0 || waitFor(h, PLM_REPLY_STATISTICS) != 0)
        return 1;
    PlmRect rect = {0, 0, 199, 49};
    /* The calls below get points + 1, which leaves one spare element at either end: the curve
       occupies indexes 1 to 10 at most. They share this storage, so the loop prints what stands
       there after the group curve. */
    PlmPoint points[POINT_COUNT + 2];
    int32_t n = PlmGraphSetup(h, &rect, 60, points + 1);
    int32_t m = PlmCourseGraph(h, 0, 0, 0, &rect, points + 1);
    int32_t k = PlmGroupGraph(h, 0, &rect, points + 1);
    printf("graph: %d points, course curve %d, group curve %d, peak %d, phase %d\n", n, m, k,
           PlmGroupPeak(h, 0), PlmGraphPhase(h));
    for (int32_t i = 1; i <= k; ++i)
        printf("  (%d, %d)\n", points[i].X, points[i].Y);
    /* The group curve must have as many points as the setup reported; the course curve's count is
       only printed. */
    if (n < 1 || n > POINT_COUNT || k != n)
        return 1;

    char start[PLM_PERIOD_SIZE], end[PLM_PERIOD_SIZE];
    PlmPeriod(h, start, end);
    printf("period: %s - %s\n", start, end);
    if (strlen(end) != 19)
        return 1;

    static char text[PLM_RULES_TEXT_SIZE];
    char request[65];
    /* This first call must leave text empty and fill request. Once that request is sent and
       answered, the same call delivers the text. */
    PlmRules(h, 0, 0, text, request, 64);
    if (text[0] != '\0' || request[0] == '\0') {
        fprintf(stderr, "expected a delayed request\n");
        return 1;
    }
    printf("request: %s\n", request);
    if (PlmSend(h, request) < 0 || waitFor(h, PLM_REPLY_RULES) != 0)
        return 1;
    PlmRules(h, 0, 0, text, request, 64);
    printf("rules:\n%s\n", text);
    if (text[0] == '\0')
        return 1;

    PlmDisconnect(h);
    printf("state after disconnect: %d\n", PlmState(h));
    PlmDestroy(h);
    return 0;
}
