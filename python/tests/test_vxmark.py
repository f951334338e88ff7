"""The vxmark package against the built library ($VXMARK_LIBRARY), on the
simulated board of a fresh home. The library starts once per process: one
Marker serves every test; each test opens a document of its own, with a
history file of its own."""
import json
import os
import pathlib
import tempfile

import pytest

HOME = tempfile.TemporaryDirectory(prefix="vxmark-py-")
# Before the library is loaded and started: the home it reads.
os.environ["VX_HOME"] = HOME.name
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

import vxmark  # noqa: E402

SOURCE = pathlib.Path(os.environ.get("VX_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


@pytest.fixture(scope="module")
def marker():
    pathlib.Path(HOME.name, "board.json").write_text('{"timeFactor": 0.02}\n')
    with vxmark.Marker() as m:
        yield m


def plate(name, mode=2, total=0, serial_origin=None):
    """serial-plate.vxdoc as name.vxdoc: print mode, count total, its own history file."""
    doc = json.loads((SOURCE / "examples" / "serial-plate.vxdoc").read_text())
    doc["document"]["printMode"]["staticParams"]["mode"] = mode
    doc["document"]["printCount"]["total"] = total
    doc["entities"][0]["history"]["outputPath"] = name + ".db3"
    if serial_origin is not None:
        doc["entities"][0]["origin"] = serial_origin
    path = pathlib.Path(HOME.name, name + ".vxdoc")
    path.write_text(json.dumps(doc))
    return str(path)


def test_open_lists_the_entities(marker):
    marker.open(plate("open"))
    assert marker.entities() == ["serial", "code", "logo"]
    assert [name for _, name in marker.entity_ids()] == ["serial", "code", "logo"]


def test_set_text_changes_the_fixed_segment_and_the_content(marker):
    marker.open(plate("settext"))
    marker.set_text("serial", "LOT9-", segment=0)
    assert marker.get_text("serial", segment=0) == "LOT9-"
    assert marker.get_text("serial") == "LOT9-0001"
    serial_id = marker.entity_ids()[0][0]
    marker.set_text(serial_id, "Zürich-", segment=0)
    assert marker.get_text(serial_id) == "Zürich-0001"
    assert marker.next_contents()[0] == "Zürich-0001"


def test_mark_yields_each_mark_with_the_contents_the_history_holds(marker):
    marker.open(plate("mark", total=3))
    marker.set_text("serial", "PY-", segment=0)
    marks = list(marker.marks(marker.start, timeout=60))
    assert [m.number for m in marks] == [1, 2, 3]
    assert [m.contents[0] for m in marks] == ["PY-0001", "PY-0002", "PY-0003"]
    assert all(m.result == 0 for m in marks)
    assert [marker.find_in_history(m.contents[0]) for m in marks] == [1, 1, 1]
    assert marker.counts() == vxmark.Counts(finished=3, run_marks=3, run_total=3)


ERROR_CASES = [
    pytest.param(lambda m: m.open(os.path.join(HOME.name, "missing.vxdoc")), 8, "no such file", "missing.vxdoc",
                 id="missingFile"),
    pytest.param(lambda m: (m.open(plate("far", serial_origin=[5000, 5000])), m.start()), 109, "outside the field",
                 "far.vxdoc", id="outOfFieldDocument"),
    pytest.param(lambda m: (m.open(plate("entity")), m.get_text("nobody")), 10, "no such entity", "'nobody'",
                 id="unknownEntity"),
]


@pytest.mark.parametrize("action, code, text, named", ERROR_CASES)
def test_errors_carry_code_text_and_what_failed(marker, action, code, text, named):
    with pytest.raises(vxmark.VxmError) as caught:
        action(marker)
    assert caught.value.code == code
    assert caught.value.text == text
    assert named in caught.value.message
    assert marker.status == vxmark.STATUS_IDLE


def test_stop_during_a_run_ends_it(marker):
    marker.open(plate("stop"))  # continuous, without a count: runs until stopped
    marks = marker.marks(marker.start, timeout=60)
    first = next(marks)
    assert first.number == 1
    marker.stop()
    assert marker.wait(timeout=30)
    assert marker.status == vxmark.STATUS_IDLE
    rest = list(marks)  # the iterator ends with the run
    assert all(m.number > 1 for m in rest)
