"""The marking API on the shared history: a document whose serial draws from
a shared counter, marked three times through the vxmark package; prints the
contents marked. Run by MarkingApiOnServerTest.cpp with VX_HOME,
VX_HISTORY_SERVER, VXMARK_LIBRARY and the document's path."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["VX_SOURCE_DIR"], "python"))
import vxmark  # noqa: E402

with vxmark.Marker() as marker:
    marker.open(sys.argv[1])
    print(",".join(m.contents[0] for m in marker.marks(marker.start, timeout=60)))
