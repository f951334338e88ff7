/* A C program (C99) on the plain C interface of the installed library.
 *
 *   vxm_client run DOC PREFIX     marks DOC by its own count, the fixed text
 *                                 of entity "serial" set to PREFIX; prints
 *                                 "mark N: A | B" per finish callback
 *   vxm_client endless DOC        marks until killed, printing the same lines
 *   vxm_client edge DOC           every function with bad arguments, before
 *                                 init and without a document; prints a line
 *                                 per row, "FAIL" for a wrong result
 */
#include <vxmark_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Drives the C interface of the library in one of three ways, picked by main. The run and endless
   modes share open_and_start, which registers the printing callbacks, initialises the library and
   opens the document; they then start marking and wait, with check() reporting the first call that
   fails. The edge mode walks one table of argument-free calls in order, comparing each return
   code, message and buffer with what is expected. Its rows build on each other, as they all act on
   the same library state, and this counter of failures decides the exit code. */
static int g_failures;

/* Prints one line per finished mark and counts it through user, which must point to an int that
   lives as long as marks can finish. Newlines in contents become " | " so that a mark stays on one
   line: mark 3 with "A\nB" and result 0 prints "mark 3: A | B (result 0)". */
static void print_mark(void* user, int mark, const char* contents, int result)
{
    int* marks = (int*)user;
    const char* p;
    ++*marks;
    printf("mark %d: ", mark);
    for (p = contents; *p; ++p) {
        if (*p == '\n')
            fputs(" | ", stdout);
        else
            putchar(*p);
    }
    printf(" (result %d)\n", result);
    /* Flushed per mark, since stdout into a pipe is buffered in blocks and lines would be lost
       when the endless mode is killed. */
    fflush(stdout);
}

static void print_status(void* user, int status)
{
    (void)user;
    printf("status %d\n", status);
    fflush(stdout);
}

/* Hands rc back unchanged, so calls can be chained with || and the chain stops at the first
   failure. Prints nothing on success. The message is fetched right after the failing call, before
   another call is made. */
static int check(const char* what, int rc)
{
    if (rc != VXM_OK) {
        printf("%s: %d %s: %s\n", what, rc, vxm_error_text(rc), vxm_last_error());
        fflush(stdout);
    }
    return rc;
}

static int open_and_start(const char* doc, int* marks)
{
    /* Registered before init, which the interface allows (see the beforeInit callback rows), so
       that they are in place before anything can be marked. */
    vxm_set_finish_callback(print_mark, marks);
    vxm_set_status_callback(print_status, NULL);
    if (check("init", vxm_init()) != VXM_OK || check("open", vxm_open_document(doc)) != VXM_OK)
        return 1;
    return 0;
}

static int run(const char* doc, const char* prefix)
{
    /* marks is counted by the callback, the other numbers come from the library. It is a local, so
       this function has to stay active while marks can finish. */
    int marks = 0, finished = 0, run_marks = 0, total = 0, rows = -1;
    char text[64];
    size_t needed = 0;
    if (open_and_start(doc, &marks))
        return 1;
    /* Writes segment 0, then reads with segment -1, so text holds what the library made of the
       prefix. A text that does not fit the 64 bytes gives VXM_ERR_BUFFER_TOO_SMALL and ends the
       run here. */
    if (check("set", vxm_set_text("serial", 0, prefix)) != VXM_OK
        || check("get", vxm_get_text("serial", -1, text, sizeof text, &needed)) != VXM_OK)
        return 1;
    printf("text now '%s'\n", text);
    if (check("start", vxm_start()) != VXM_OK || check("wait", vxm_wait(60000)) != VXM_OK
        || check("counts", vxm_counts(&finished, &run_marks, &total)) != VXM_OK)
        return 1;
    /* The callback's own count stands beside the library's counts, so whoever reads the output can
       compare them. */
    printf("done: %d marks, finished %d, run %d of %d\n", marks, finished, run_marks, total);
    /* text was read before the start, so this looks up the contents as they stood before the run,
       not those after it. */
    if (check("find", vxm_find_in_history(text, &rows)) != VXM_OK)
        return 1;
    printf("history rows of '%s': %d\n", text, rows);
    return check("shutdown", vxm_shutdown()) == VXM_OK ? 0 : 1;
}

/* The counter is never printed here, but print_mark increments through its user pointer and so
   needs a real int. */
static int endless(const char* doc)
{
    int marks = 0;
    if (open_and_start(doc, &marks) || check("start", vxm_start()) != VXM_OK)
        return 1;
    /* Passes -1 where run() passes a limit, as this mode is meant to go on until the process is
       killed. */
    return check("wait", vxm_wait(-1)) == VXM_OK ? 0 : 1;
}

/* ---- edge rows ---- */

struct row {
    const char* name;
    /* Takes no arguments, so that calls of every signature fit one table; whatever a call needs is
       fixed in its wrapper or comes from the globals below. */
    int (*call)(void);
    int expected;
};

/* Set by edge() before the first row runs, because open_doc cannot be given the path as an
   argument. */
static const char* g_doc;
/* Deliberately too short for the texts asked for. It is filled with 'x' before each row, so a zero
   in its last byte must have been written by the library. */
static char g_small[4];
static size_t g_needed;

static int count_null(void) { return vxm_entity_count(NULL); }
static int count_ok(void) { int n; return vxm_entity_count(&n); }
static int status_null(void) { return vxm_status(NULL); }
static int status_ok(void) { int s; return vxm_status(&s); }
/* Only the last pointer is null: two good ones before it must not be enough. */
static int counts_null(void) { int a, b; return vxm_counts(&a, &b, NULL); }
static int counts_ok(void) { int a, b, c; return vxm_counts(&a, &b, &c); }
static int open_null(void) { return vxm_open_document(NULL); }
static int open_doc(void) { return vxm_open_document(g_doc); }
static int open_missing(void) { return vxm_open_document("/nonexistent/plate.vxdoc"); }
/* 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and no continuation byte. */
static int open_bad_utf8(void) { return vxm_open_document("/tmp/\xC3\x28.vxdoc"); }
/* An overlong form: 0xC0 0xAF carries the bits of 0x2F, the "/", which must be written as one
   byte. */
static int open_overlong(void) { return vxm_open_document("/tmp/\xC0\xAF.vxdoc"); }
/* The three bytes decode to U+D800, a surrogate, which UTF-8 does not allow. */
static int open_surrogate(void) { return vxm_open_document("/tmp/\xED\xA0\x80.vxdoc"); }
/* 0xE2 announces three bytes, but the string ends after the second. */
static int open_cut_short(void) { return vxm_open_document("/tmp/\xE2\x82"); }
static int list_ok(void) { char b[256]; return vxm_list_entities(b, sizeof b, &g_needed); }
static int list_needed_null(void) { char b[256]; return vxm_list_entities(b, sizeof b, NULL); }
/* A null buffer with a capacity of 16 contradicts itself and is an error, while null with capacity
   0 in the next call asks for the size. */
static int list_buf_null(void) { return vxm_list_entities(NULL, 16, &g_needed); }
static int list_size_only(void) { return vxm_list_entities(NULL, 0, &g_needed); }
static int list_small(void) { return vxm_list_entities(g_small, sizeof g_small, &g_needed); }
static int at_null_id(void) { char b[64]; return vxm_entity_at(0, NULL, b, sizeof b, &g_needed); }
/* Relies on the document having fewer than 100 entities. */
static int at_out_of_range(void) { int id; char b[64]; return vxm_entity_at(99, &id, b, sizeof b, &g_needed); }
static int at_small(void) { int id; return vxm_entity_at(0, &id, g_small, sizeof g_small, &g_needed); }
static int get_null_name(void) { char b[64]; return vxm_get_text(NULL, -1, b, sizeof b, &g_needed); }
/* 0xFF occurs nowhere in UTF-8. The escape ends by itself before the "i", which is no hex digit; a
   letter from a to f there would be read into it. */
static int get_bad_utf8(void) { char b[64]; return vxm_get_text("ser\xFFial", -1, b, sizeof b, &g_needed); }
static int get_unknown(void) { char b[64]; return vxm_get_text("nobody", -1, b, sizeof b, &g_needed); }
static int get_small(void) { return vxm_get_text("serial", -1, g_small, sizeof g_small, &g_needed); }
static int get_segment(void) { char b[64]; return vxm_get_text("serial", 1, b, sizeof b, &g_needed); }
/* Segment 7 is a valid number that the entity lacks, so the text is refused; -2 in the next call
   is no segment number at all and is a bad argument. */
static int get_no_segment(void) { char b[64]; return vxm_get_text("serial", 7, b, sizeof b, &g_needed); }
static int get_bad_segment(void) { char b[64]; return vxm_get_text("serial", -2, b, sizeof b, &g_needed); }
static int get_by_bad_id(void) { char b[64]; return vxm_get_text_by_id(-5, -1, b, sizeof b, &g_needed); }
static int set_null_text(void) { return vxm_set_text("serial", 0, NULL); }
static int set_null_name(void) { return vxm_set_text(NULL, 0, "X"); }
/* 0x80 is a continuation byte with no lead byte before it. */
static int set_bad_utf8(void) { return vxm_set_text("serial", 0, "LOT\x80"); }
static int set_unknown(void) { return vxm_set_text("nobody", 0, "X"); }
static int set_no_segment(void) { return vxm_set_text("serial", 9, "X"); }
/* Segment 1 is the serial number, so a word in place of digits is refused although it is valid
   UTF-8. */
static int set_serial_word(void) { return vxm_set_text("serial", 1, "twelve"); }
/* The bytes spell "été-", two of its letters taking two bytes each, so a good text beyond ASCII
   has to be accepted. */
static int set_ok(void) { return vxm_set_text("serial", 0, "\xC3\xA9t\xC3\xA9-"); }
static int set_by_bad_id(void) { return vxm_set_text_by_id(-5, 0, "X"); }
static int start_entity_null(void) { return vxm_start_entity(NULL); }
static int start_entity_unknown(void) { return vxm_start_entity("nobody"); }
static int start_entity_bad_utf8(void) { return vxm_start_entity("\xFE"); }
static int placements_null(void) { return vxm_start_placements(NULL, 2); }
/* The array is good and only the count of 0 is wrong, which keeps this apart from the null case
   above. */
static int placements_none(void) { double xy[2] = {0, 0}; return vxm_start_placements(xy, 0); }
static int next_small(void) { return vxm_next_contents(g_small, sizeof g_small, &g_needed); }
static int next_needed_null(void) { char b[64]; return vxm_next_contents(b, sizeof b, NULL); }
static int find_null(void) { int n; return vxm_find_in_history(NULL, &n); }
static int find_rows_null(void) { return vxm_find_in_history("SN 0001", NULL); }
static int find_bad_utf8(void) { int n; return vxm_find_in_history("\xC3", &n); }
/* Used only before init and without a document, where it is refused, so the edge mode marks
   nothing through it. */
static int start_plain(void) { return vxm_start(); }
static int preview_plain(void) { return vxm_preview(); }
static int stop_plain(void) { return vxm_stop(); }
static int wait_plain(void) { return vxm_wait(10); }
static int shutdown_plain(void) { return vxm_shutdown(); }
static int init_plain(void) { return vxm_init(); }
static int status_callback_null(void) { return vxm_set_status_callback(NULL, NULL); }
static int finish_callback_null(void) { return vxm_set_finish_callback(NULL, NULL); }
/* One valid pair of coordinates. Its only row stands before init; after a document is open the
   same call would be a request to mark. */
static int placements_one(void) { double xy[2] = {0, 0}; return vxm_start_placements(xy, 1); }
static int next_ok(void) { char b[64]; return vxm_next_contents(b, sizeof b, &g_needed); }
/* Only the return code is compared, so finding no rows still counts as success; n is not looked
   at. */
static int find_ok(void) { int n; return vxm_find_in_history("SN 0001", &n); }
/* Ties the edge mode to a document that has an entity with id 10, as well as one named "serial"
   with a segment 1. */
static int get_by_id_ok(void) { char b[64]; return vxm_get_text_by_id(10, -1, b, sizeof b, &g_needed); }
static int get_by_id_small(void) { return vxm_get_text_by_id(10, -1, g_small, sizeof g_small, &g_needed); }

/* The order is part of the test, and despite the name the rows go through every stage: before
   init, initialised without a document, document open, shut down. A row moved across init,
   open_document or shutdown meets another state and needs another code. Two rows before init also
   fix which error wins: a null pointer or bad UTF-8 is reported ahead of the missing init. The
   last rows show that init does not work again after shutdown. */
static const struct row before_init[] = {
    {"beforeInit_open", open_doc, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_entityCount", count_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_list", list_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_status", status_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_counts", counts_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_start", start_plain, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_preview", preview_plain, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_stop", stop_plain, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_wait", wait_plain, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_setText", set_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_shutdown", shutdown_plain, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_placements", placements_one, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_nextContents", next_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_findInHistory", find_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_getTextById", get_by_id_ok, VXM_ERR_NOT_INITIALISED},
    {"beforeInit_nullStatusCallback", status_callback_null, VXM_OK},
    {"beforeInit_nullFinishCallback", finish_callback_null, VXM_OK},
    {"beforeInit_nullStatus", status_null, VXM_ERR_NULL_ARGUMENT},
    {"beforeInit_badUtf8Path", open_bad_utf8, VXM_ERR_BAD_UTF8},
    {"init", init_plain, VXM_OK},
    {"initAgain", init_plain, VXM_OK},
    {"noDocument_entityCount", count_ok, VXM_ERR_NO_DOCUMENT},
    {"noDocument_start", start_plain, VXM_ERR_NO_DOCUMENT},
    {"noDocument_getText", get_small, VXM_ERR_NO_DOCUMENT},
    {"noDocument_stop", stop_plain, VXM_OK},
    {"noDocument_wait", wait_plain, VXM_OK},
    {"open_null", open_null, VXM_ERR_NULL_ARGUMENT},
    {"open_missing", open_missing, VXM_ERR_NO_SUCH_FILE},
    {"open_badUtf8", open_bad_utf8, VXM_ERR_BAD_UTF8},
    {"open_overlongUtf8", open_overlong, VXM_ERR_BAD_UTF8},
    {"open_surrogateUtf8", open_surrogate, VXM_ERR_BAD_UTF8},
    {"open_cutShortUtf8", open_cut_short, VXM_ERR_BAD_UTF8},
    {"open_document", open_doc, VXM_OK},
    {"entityCount_null", count_null, VXM_ERR_NULL_ARGUMENT},
    {"status_null", status_null, VXM_ERR_NULL_ARGUMENT},
    {"counts_null", counts_null, VXM_ERR_NULL_ARGUMENT},
    {"list_neededNull", list_needed_null, VXM_ERR_NULL_ARGUMENT},
    {"list_bufNullWithCapacity", list_buf_null, VXM_ERR_NULL_ARGUMENT},
    {"list_sizeOnly", list_size_only, VXM_ERR_BUFFER_TOO_SMALL},
    {"list_small", list_small, VXM_ERR_BUFFER_TOO_SMALL},
    {"entityAt_nullId", at_null_id, VXM_ERR_NULL_ARGUMENT},
    {"entityAt_outOfRange", at_out_of_range, VXM_ERR_BAD_ARGUMENT},
    {"entityAt_small", at_small, VXM_ERR_BUFFER_TOO_SMALL},
    {"getText_nullName", get_null_name, VXM_ERR_NULL_ARGUMENT},
    {"getText_badUtf8Name", get_bad_utf8, VXM_ERR_BAD_UTF8},
    {"getText_unknownEntity", get_unknown, VXM_ERR_NO_SUCH_ENTITY},
    {"getText_small", get_small, VXM_ERR_BUFFER_TOO_SMALL},
    {"getText_segment", get_segment, VXM_OK},
    {"getText_noSuchSegment", get_no_segment, VXM_ERR_TEXT_REFUSED},
    {"getText_segmentBelowMinusOne", get_bad_segment, VXM_ERR_BAD_ARGUMENT},
    {"getTextById_unknownId", get_by_bad_id, VXM_ERR_NO_SUCH_ENTITY},
    {"getTextById_small", get_by_id_small, VXM_ERR_BUFFER_TOO_SMALL},
    {"getTextById", get_by_id_ok, VXM_OK},
    {"nextContents", next_ok, VXM_OK},
    {"findInHistory_nothingYet", find_ok, VXM_OK},
    {"setText_nullText", set_null_text, VXM_ERR_NULL_ARGUMENT},
    {"setText_nullName", set_null_name, VXM_ERR_NULL_ARGUMENT},
    {"setText_badUtf8", set_bad_utf8, VXM_ERR_BAD_UTF8},
    {"setText_unknownEntity", set_unknown, VXM_ERR_NO_SUCH_ENTITY},
    {"setText_noSuchSegment", set_no_segment, VXM_ERR_TEXT_REFUSED},
    {"setText_serialNotANumber", set_serial_word, VXM_ERR_TEXT_REFUSED},
    {"setText_utf8", set_ok, VXM_OK},
    {"setTextById_unknownId", set_by_bad_id, VXM_ERR_NO_SUCH_ENTITY},
    {"startEntity_null", start_entity_null, VXM_ERR_NULL_ARGUMENT},
    {"startEntity_unknown", start_entity_unknown, VXM_ERR_NO_SUCH_ENTITY},
    {"startEntity_badUtf8", start_entity_bad_utf8, VXM_ERR_BAD_UTF8},
    {"placements_null", placements_null, VXM_ERR_NULL_ARGUMENT},
    {"placements_none", placements_none, VXM_ERR_BAD_ARGUMENT},
    {"nextContents_small", next_small, VXM_ERR_BUFFER_TOO_SMALL},
    {"nextContents_neededNull", next_needed_null, VXM_ERR_NULL_ARGUMENT},
    {"find_nullContent", find_null, VXM_ERR_NULL_ARGUMENT},
    {"find_nullRows", find_rows_null, VXM_ERR_NULL_ARGUMENT},
    {"find_badUtf8", find_bad_utf8, VXM_ERR_BAD_UTF8},
    {"shutdown", shutdown_plain, VXM_OK},
    {"shutdownAgain", shutdown_plain, VXM_OK},
    {"afterShutdown_init", init_plain, VXM_ERR_NOT_INITIALISED},
    {"afterShutdown_open", open_doc, VXM_ERR_NOT_INITIALISED},
    {"afterShutdown_status", status_ok, VXM_ERR_NOT_INITIALISED},
};

static int edge(const char* doc)
{
    size_t i;
    g_doc = doc;
    /* A known code has fixed words, and a code that does not exist must still give a string, since
       callers print the result with %s. */
    if (strcmp(vxm_error_text(VXM_ERR_BUFFER_TOO_SMALL), "buffer too small") != 0 || vxm_error_text(-12345) == NULL) {
        printf("FAIL errorText\n");
        ++g_failures;
    }
    for (i = 0; i < sizeof before_init / sizeof before_init[0]; ++i) {
        const struct row* r = &before_init[i];
        int rc;
        /* Both are reset for each row, so that a terminator or a size left by an earlier row
           cannot pass for this one's. */
        memset(g_small, 'x', sizeof g_small);
        g_needed = 0;
        rc = r->call();
        if (rc != r->expected) {
            printf("FAIL %s: %d (%s), expected %d (%s): %s\n", r->name, rc, vxm_error_text(rc), r->expected,
                   vxm_error_text(r->expected), vxm_last_error());
            /* A wrong code is counted and the walk goes on, so later rows may fail as a
               consequence: if open_document fails, look at that line first. */
            ++g_failures;
        } else if (rc != VXM_OK && vxm_last_error()[0] == '\0') {
            /* Each refusal has to leave a text in vxm_last_error, even when the code itself is
               right. */
            printf("FAIL %s: no message for %d\n", r->name, rc);
            ++g_failures;
        } else if (rc == VXM_ERR_BUFFER_TOO_SMALL
                   && (g_needed <= sizeof g_small || (r->call != list_size_only && g_small[sizeof g_small - 1] != '\0'))) {
            /* A buffer reported as too small must come with a needed size above its 4 bytes (4
               fails, 5 passes) and with a zero in its last byte. list_size_only is exempt from the
               second part, as it passes no buffer and g_small stays filled with 'x'. */
            printf("FAIL %s: needed %u, buffer not terminated\n", r->name, (unsigned)g_needed);
            ++g_failures;
        } else {
            /* The message is printed for rows that pass too, so the wording of each refusal can be
               read in the output. */
            printf("ok %s: %s\n", r->name, vxm_last_error());
        }
    }
    printf("%d failures\n", g_failures);
    /* One failed row is enough for exit code 1, so a caller need not read the lines. */
    return g_failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    /* argc counts the program name, so run with its two arguments makes 4 and the other modes make
       3. A wrong count falls through to the usage text. */
    if (argc == 4 && strcmp(argv[1], "run") == 0)
        return run(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "endless") == 0)
        return endless(argv[2]);
    if (argc == 3 && strcmp(argv[1], "edge") == 0)
        return edge(argv[2]);
    fprintf(stderr, "usage: vxm_client run DOC PREFIX | endless DOC | edge DOC\n");
    /* Differs from the 1 of a failed mode, so a wrong command line can be told from a failed call. */
    return 2;
}
