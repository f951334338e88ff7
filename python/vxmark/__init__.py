"""Drive laser marking from Python: a ctypes layer over the C interface of
libQuorvel (vxmark_c.h).

    import vxmark

    with vxmark.Marker() as marker:
        marker.open("plate.vxdoc")
        marker.set_text("serial", "LOT7-", segment=0)
        for mark in marker.marks(marker.start):
            print(mark.number, mark.contents)

The library starts once per process: one Marker at a time, and after it has
closed no other. Callbacks (on_mark, on_status) run on the library's own
thread; marks() hands the marks over to the calling thread.
"""
import ctypes
import ctypes.util
import os
import queue
from collections import namedtuple

__all__ = ["Marker", "VxmError", "Mark", "Counts", "error_text", "load_library",
           "STATUS_IDLE", "STATUS_MARKING", "STATUS_PREVIEW"]

STATUS_IDLE = 0
STATUS_MARKING = 1
STATUS_PREVIEW = 2

OK = 0
ERR_BUFFER_TOO_SMALL = 2
ERR_TIMEOUT = 12
ERR_STOP_REFUSED = 13

#: One finished mark: its number in the run, its contents (one per entity
#: in drawing order) and its result code (0).
Mark = namedtuple("Mark", "number contents result")
#: The active document's finished count, the marks of the current (or last)
#: run and the marks the run makes (0: no limit).
Counts = namedtuple("Counts", "finished run_marks run_total")

_STATUS_CB = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int)
_FINISH_CB = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int)

_lib = None


class VxmError(Exception):
    """A call of the library failed: code (a VXM_ERR_ value), text (the
    code's name) and message (what failed, from vxm_last_error)."""

    def __init__(self, code, text, message):
        super().__init__(f"{message or text} [{code}: {text}]")
        self.code = code
        self.text = text
        self.message = message


def load_library(path=None):
    """Loads libQuorvel: path, else $VXMARK_LIBRARY, else the system's search."""
    global _lib
    if _lib is not None and path is None:
        return _lib
    name = path or os.environ.get("VXMARK_LIBRARY") or ctypes.util.find_library("Quorvel") or "libQuorvel.so.0"
    lib = ctypes.CDLL(name)
    c_int_p = ctypes.POINTER(ctypes.c_int)
    c_size_p = ctypes.POINTER(ctypes.c_size_t)
    buffer_args = [ctypes.c_char_p, ctypes.c_size_t, c_size_p]
    signatures = {
        "vxm_error_text": (ctypes.c_char_p, [ctypes.c_int]),
        "vxm_last_error": (ctypes.c_char_p, []),
        "vxm_set_status_callback": (ctypes.c_int, [_STATUS_CB, ctypes.c_void_p]),
        "vxm_set_finish_callback": (ctypes.c_int, [_FINISH_CB, ctypes.c_void_p]),
        "vxm_init": (ctypes.c_int, []),
        "vxm_shutdown": (ctypes.c_int, []),
        "vxm_open_document": (ctypes.c_int, [ctypes.c_char_p]),
        "vxm_entity_count": (ctypes.c_int, [c_int_p]),
        "vxm_entity_at": (ctypes.c_int, [ctypes.c_int, c_int_p] + buffer_args),
        "vxm_list_entities": (ctypes.c_int, buffer_args),
        "vxm_get_text": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int] + buffer_args),
        "vxm_get_text_by_id": (ctypes.c_int, [ctypes.c_int, ctypes.c_int] + buffer_args),
        "vxm_set_text": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p]),
        "vxm_set_text_by_id": (ctypes.c_int, [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]),
        "vxm_start": (ctypes.c_int, []),
        "vxm_start_entity": (ctypes.c_int, [ctypes.c_char_p]),
        "vxm_start_placements": (ctypes.c_int, [ctypes.POINTER(ctypes.c_double), ctypes.c_size_t]),
        "vxm_preview": (ctypes.c_int, []),
        "vxm_stop": (ctypes.c_int, []),
        "vxm_wait": (ctypes.c_int, [ctypes.c_int]),
        "vxm_status": (ctypes.c_int, [c_int_p]),
        "vxm_counts": (ctypes.c_int, [c_int_p, c_int_p, c_int_p]),
        "vxm_next_contents": (ctypes.c_int, buffer_args),
        "vxm_find_in_history": (ctypes.c_int, [ctypes.c_char_p, c_int_p]),
    }
    for function, (restype, argtypes) in signatures.items():
        f = getattr(lib, function)
        f.restype = restype
        f.argtypes = argtypes
    _lib = lib
    return lib


def error_text(code):
    """The name the library gives a result code."""
    return load_library().vxm_error_text(code).decode()


def _utf8(text, what):
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    return text.encode("utf-8")


class Marker:
    """The marking library for the time of a with block (or open()/close()):
    init on entry, shutdown on exit."""

    def __init__(self, library=None, on_mark=None, on_status=None):
        self._lib = load_library(library)
        self._on_mark = on_mark
        self._on_status = on_status
        self._queue = None
        # Kept alive for as long as the library may call them.
        self._status_cb = _STATUS_CB(self._status_called)
        self._finish_cb = _FINISH_CB(self._finish_called)
        self._started = False

    # ---- life ----
    def __enter__(self):
        self.init()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def init(self):
        self._call(self._lib.vxm_set_status_callback, self._status_cb, None)
        self._call(self._lib.vxm_set_finish_callback, self._finish_cb, None)
        self._call(self._lib.vxm_init)
        self._started = True

    def close(self):
        if self._started:
            self._started = False
            self._call(self._lib.vxm_shutdown)

    # ---- document ----
    def open(self, path):
        self._call(self._lib.vxm_open_document, _utf8(os.fspath(path), "path"))

    def entities(self):
        """The names of the drawable entities, in identifier order."""
        text = self._text(self._lib.vxm_list_entities)
        return text.split("\n") if text or self.entity_count() else []

    def entity_count(self):
        count = ctypes.c_int()
        self._call(self._lib.vxm_entity_count, ctypes.byref(count))
        return count.value

    def entity_ids(self):
        """(id, name) of each drawable entity."""
        result = []
        for index in range(self.entity_count()):
            entity_id = ctypes.c_int()
            name = self._text(lambda b, c, n: self._lib.vxm_entity_at(index, ctypes.byref(entity_id), b, c, n))
            result.append((entity_id.value, name))
        return result

    def get_text(self, entity, segment=-1):
        """The text of an entity (name or id): segment 0-based, -1 the whole content."""
        if isinstance(entity, int):
            return self._text(lambda b, c, n: self._lib.vxm_get_text_by_id(entity, segment, b, c, n))
        name = _utf8(entity, "entity")
        return self._text(lambda b, c, n: self._lib.vxm_get_text(name, segment, b, c, n))

    def set_text(self, entity, text, segment=0):
        """Sets segment (0-based) of an entity (name or id); -1 replaces the whole content."""
        value = _utf8(text, "text")
        if isinstance(entity, int):
            self._call(self._lib.vxm_set_text_by_id, entity, segment, value)
        else:
            self._call(self._lib.vxm_set_text, _utf8(entity, "entity"), segment, value)

    # ---- runs ----
    def start(self):
        self._call(self._lib.vxm_start)

    def start_entity(self, name):
        self._call(self._lib.vxm_start_entity, _utf8(name, "name"))

    def start_placements(self, offsets):
        """Marks once per (x, y) offset in mm, each part with contents of its own."""
        flat = [float(v) for xy in offsets for v in xy]
        array = (ctypes.c_double * len(flat))(*flat)
        self._call(self._lib.vxm_start_placements, array, len(flat) // 2)

    def preview(self):
        self._call(self._lib.vxm_preview)

    def stop(self):
        """Stops marking or the preview. False when the board was sending:
        the library then retries the stop by itself (wait() sees the end)."""
        code = self._lib.vxm_stop()
        if code == ERR_STOP_REFUSED:
            return False
        self._check(code)
        return True

    def wait(self, timeout=None):
        """Waits until no run is going; False at the time-out (seconds)."""
        ms = -1 if timeout is None else max(0, int(timeout * 1000))
        code = self._lib.vxm_wait(ms)
        if code == ERR_TIMEOUT:
            return False
        self._check(code)
        return True

    @property
    def status(self):
        value = ctypes.c_int()
        self._call(self._lib.vxm_status, ctypes.byref(value))
        return value.value

    def counts(self):
        a, b, c = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        self._call(self._lib.vxm_counts, ctypes.byref(a), ctypes.byref(b), ctypes.byref(c))
        return Counts(a.value, b.value, c.value)

    def next_contents(self):
        return self._text(self._lib.vxm_next_contents).split("\n")

    def find_in_history(self, content):
        """How many rows of the document's history files hold exactly content."""
        rows = ctypes.c_int()
        self._call(self._lib.vxm_find_in_history, _utf8(content, "content"), ctypes.byref(rows))
        return rows.value

    def marks(self, start=None, timeout=None):
        """Yields each finished Mark of a run until it ends; start (a function
        such as self.start) is called first. timeout (seconds) bounds the wait
        for each mark: VxmError with code ERR_TIMEOUT when none comes."""
        self._queue = queue.Queue()
        try:
            if start is not None:
                start()
            while True:
                try:
                    item = self._queue.get(timeout=0.05)
                except queue.Empty:
                    if self.status == STATUS_IDLE:
                        item = None
                    else:
                        waited = getattr(self, "_waited", 0.0) + 0.05
                        self._waited = waited
                        if timeout is not None and waited >= timeout:
                            raise VxmError(ERR_TIMEOUT, error_text(ERR_TIMEOUT), f"no mark within {timeout} s")
                        continue
                self._waited = 0.0
                if item is None:
                    # Marks reported before the run went idle are still queued.
                    while not self._queue.empty():
                        late = self._queue.get_nowait()
                        if late is not None:
                            yield late
                    return
                yield item
        finally:
            self._queue = None
            self._waited = 0.0

    # ---- inside ----
    def _status_called(self, _user, status):
        if self._on_status:
            self._on_status(status)
        q = self._queue
        if q is not None and status == STATUS_IDLE:
            q.put(None)

    def _finish_called(self, _user, number, contents, result):
        mark = Mark(number, contents.decode("utf-8", "replace").split("\n"), result)
        if self._on_mark:
            self._on_mark(mark)
        q = self._queue
        if q is not None:
            q.put(mark)

    def _check(self, code):
        if code != OK:
            message = self._lib.vxm_last_error().decode("utf-8", "replace")
            raise VxmError(code, error_text(code), message)

    def _call(self, function, *args):
        self._check(function(*args))

    def _text(self, function):
        needed = ctypes.c_size_t(0)
        size = 256
        while True:
            buf = ctypes.create_string_buffer(size)
            code = function(buf, size, ctypes.byref(needed))
            if code == ERR_BUFFER_TOO_SMALL and needed.value > size:
                size = needed.value
                continue
            self._check(code)
            return buf.value.decode("utf-8")
