"""The job documents of the page tests, made from the example plate."""
import copy
import json
import os


def _plate(source_dir):
    with open(os.path.join(source_dir, "examples", "plate.vxdoc"), encoding="utf-8") as f:
        return json.load(f)


def write_jobs(source_dir, folder):
    """page.vxdoc: a border, a serial with history and a fixed label (no code,
    so that a mark is quick); outside.vxdoc: its border reaches beyond the
    100 mm field; trigger.vxdoc waits for a trigger before each part."""
    plate = _plate(source_dir)
    border, serial = copy.deepcopy(plate["entities"][0]), copy.deepcopy(plate["entities"][1])
    serial["history"]["outputPath"] = "page.db3"
    label = copy.deepcopy(serial)
    label.update({"id": 13, "name": "label", "origin": [-19, 3], "segments": [{"type": "fixed", "text": "LOT A"}]})
    del label["history"]
    page = dict(plate, entities=[border, serial, label])
    outside = copy.deepcopy(page)
    outside["entities"][0]["polygons"] = [[[-70, -8], [70, -8], [70, 8], [-70, 8]]]
    outside["entities"][1]["history"]["outputPath"] = "outside.db3"
    # trigger.vxdoc: the page's job in start mode 1, a part per trigger.
    trigger = copy.deepcopy(page)
    trigger["document"]["printMode"]["staticParams"]["mode"] = 1
    trigger["entities"][1]["history"]["outputPath"] = "trigger.db3"
    os.makedirs(folder, exist_ok=True)
    for name, doc in (("page.vxdoc", page), ("outside.vxdoc", outside), ("trigger.vxdoc", trigger)):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            json.dump(doc, f, indent=1)
