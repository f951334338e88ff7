#!/usr/bin/env python3
"""Writes seeded documents that cover every output path of the generator
(vector, points, fills of every loop type, contour rings on several threads,
raster, dots, spirals, repeated layers, groups, pauses, many entities) into DIR, for comparing the pieces of
two builds byte for byte (compare-pieces.sh)."""
import json
import os
import random
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGE = os.path.join(HERE, "..", "..", "examples", "images", "gradient.png")


def layer(lid, rng, **extra):
    params = {
        "markingSpeed": rng.choice([500, 1000, 2500]),
        "power": rng.choice([20, 40.5, 80]),
        "frequency": rng.choice([20, 30, 55.5]),
        "pulseWidth": rng.choice([10, 20]),
        "markingCount": extra.pop("markingCount", 1),
        "markingCountTotalCalc": extra.pop("totalCalc", False),
    }
    out = {"id": lid, "name": "L%d" % lid, "markParams": params,
           "slowPower": {"slowPowerRiseDist": extra.pop("rise", 0), "slowPowerFallDist": extra.pop("fall", 0)}}
    if extra.pop("spiral", False):
        out["spiral"] = {"enable": True, "diameter": 0.4, "centreDist": 0.15}
    out.update(extra)
    return out


def point(rng, r=45.0):
    return [round(rng.uniform(-r, r), 4), round(rng.uniform(-r, r), 4)]


def polyline(rng, n):
    pts = [point(rng)]
    for _ in range(n - 1):
        x, y = pts[-1]
        step = rng.choice([0.001, 0.01, 0.5, 3.0, 20.0])
        pts.append([max(-50, min(50, round(x + rng.uniform(-step, step), 4))),
                    max(-50, min(50, round(y + rng.uniform(-step, step), 4)))])
    return pts


def fill(rng, loop, spacing):
    return {"fill": {"enable": True, "spacing": spacing, "rotateAngle": rng.choice([0, 17, 45, 90]),
                     "loopType": loop, "overralCalcType": rng.choice([0, 1]), "repeatCount": rng.choice([1, 2]),
                     "autoRotate": rng.choice([False, True]), "autoRotateAngle": 30,
                     "edgeOffset": rng.choice([0, 0.05])},
            "params": {"enable": rng.choice([False, True]), "markingCount": 1, "markingSpeed": 700,
                       "power": 33, "frequency": 25, "pulseWidth": 15}}


def square(x, y, s):
    return [[x, y], [x + s, y], [x + s, y + s], [x, y + s]]


def serial_segments(start):
    return [{"type": "fixed", "text": "N"},
            {"type": "serial", "start": start, "step": 1, "end": 999999, "digits": 5, "current": start}]


def doc(layers, entities):
    return {"format": "vxdoc", "version": 1, "layers": layers, "entities": entities}


def vector(rng):
    layers = [layer(1, rng), layer(2, rng), layer(3, rng)]
    ents = []
    for i in range(300):
        e = {"kind": "path", "layer": rng.choice([1, 2, 3])}
        if rng.random() < 0.5:
            e["polylines"] = [polyline(rng, rng.randint(2, 60))]
        else:
            e["polygons"] = [polyline(rng, rng.randint(3, 40))]
        ents.append(e)
    return doc(layers, ents)


def points(rng):
    return doc([layer(1, rng)], [{"kind": "path", "layer": 1, "points": [point(rng) for _ in range(400)]}
                                 for _ in range(5)])


def fills(rng):
    layers = [layer(1, rng), layer(2, rng)]
    ents = []
    k = 0
    for loop in [0, 1, 2, 3]:
        for spacing in [0.05, 0.3, 1.5]:
            x = -45 + 12 * (k % 8)
            y = -45 + 12 * (k // 8)
            k += 1
            ents.append({"kind": "path", "layer": 1 + k % 2,
                         "polygons": [square(x, y, 9), square(x + 2, y + 2, 3)],
                         "separateFill": rng.choice([False, True]),
                         "fills": [fill(rng, loop, spacing)]})
    ents.append({"kind": "text", "layer": 1, "segments": [{"type": "fixed", "text": "Fill 42"}],
                 "fontType": "outline", "height": 6, "origin": [-40, 30], "fills": [fill(rng, 0, 0.1)]})
    return doc(layers, ents)


def raster(rng):
    ents = []
    for i, (mode, dot, bidi, off, ign) in enumerate([("gray", False, True, 0.02, 10), ("gray", False, False, 0, 0),
                                                     ("mono", True, False, 0, 0), ("mono", False, True, 0.05, 0),
                                                     ("gray", True, True, 0, 200)]):
        ents.append({"kind": "image", "layer": 1, "file": IMAGE, "width": 18, "resolution": rng.choice([4, 7]),
                     "mode": mode, "dotMode": dot, "dotTime": 0.07, "bidirection": bidi, "bidirectionOffset": off,
                     "ignoreLowerGrayscale": ign, "origin": [-45 + 19 * i, -10]})
    return doc([layer(1, rng)], ents)


def spiral(rng):
    layers = [layer(1, rng, spiral=True), layer(2, rng)]
    ents = [{"kind": "path", "layer": 1, "polygons": [square(-30, -30, 20)]},
            {"kind": "path", "layer": 1, "polylines": [polyline(rng, 8)]},
            {"kind": "path", "layer": 1, "polygons": [square(5, 5, 10)], "fills": [fill(rng, 0, 1.0)]},
            {"kind": "path", "layer": 2, "polygons": [square(-5, 20, 10)]}]
    return doc(layers, ents)


def repeated(rng):
    layers = [layer(1, rng, markingCount=3, totalCalc=True), layer(2, rng, markingCount=2, totalCalc=False),
              layer(3, rng, markingCount=1)]
    ents = []
    for i in range(40):
        ents.append({"kind": "path", "layer": [1, 1, 2, 3, 2][i % 5], "polylines": [polyline(rng, 12)]})
    ents.insert(7, {"kind": "delay", "layer": 2, "ms": 12})
    ents.insert(11, {"kind": "output", "layer": 1, "record": "7f010203040506"})
    ents.insert(20, {"kind": "path", "layer": 1, "printSync": True, "polygons": [square(0, 0, 5)]})
    ents.append({"kind": "group", "name": "g", "splitPrint": False, "layer": 2,
                 "members": [{"kind": "path", "polygons": [square(10, 10, 4)]},
                             {"kind": "text", "segments": serial_segments(7), "height": 3, "origin": [10, 20]}]})
    return doc(layers, ents)


def many(rng):
    layers = [layer(1, rng), layer(2, rng)]
    ents = []
    for i in range(2000):
        x, y = -45 + (i % 40) * 2.2, -45 + (i // 40) * 1.8
        if i % 3 == 0:
            ents.append({"kind": "text", "layer": 1, "segments": serial_segments(i), "height": 1.2,
                         "origin": [x, y]})
        else:
            ents.append({"kind": "path", "layer": 1 + i % 2, "polylines": [polyline(rng, 5)]})
    ents.append({"kind": "barcode", "layer": 2, "symbology": "datamatrix", "segments": serial_segments(1),
                 "moduleSize": 0.3, "origin": [30, 30]})
    ents.append({"kind": "barcode", "layer": 1, "symbology": "qr", "segments": [{"type": "fixed", "text": "Q1"}],
                 "moduleSize": 0.4, "origin": [-50, 40], "fills": [fill(rng, 2, 0.08)]})
    return doc(layers, ents)


def outline(cx, cy, n, radius):
    """A closed outline of n points, radius(angle) from the centre."""
    import math
    return [[round(cx + radius(2 * math.pi * i / n) * math.cos(2 * math.pi * i / n), 4),
             round(cy + radius(2 * math.pi * i / n) * math.sin(2 * math.pi * i / n), 4)] for i in range(n)]


def rings(rng):
    """Contour rings big enough to be computed on several threads: codes,
    outline text, a disc with a hole, a star."""
    import math
    layers = [layer(1, rng), layer(2, rng)]
    ents = []
    for i, (symbology, module, spacing, offset) in enumerate([("datamatrix", 0.5, 0.1, 0), ("datamatrix", 0.3, 0.05, 0.02),
                                                              ("qr", 0.4, 0.1, 0), ("datamatrix", 1.0, 0.1, -0.05)]):
        f = fill(rng, 1, spacing)
        f["fill"]["edgeOffset"] = offset
        ents.append({"kind": "barcode", "layer": 1 + i % 2, "symbology": symbology, "segments": serial_segments(3 + i),
                     "moduleSize": module, "origin": [-45 + 22 * i, 20], "fills": [f]})
    ents.append({"kind": "text", "layer": 1, "segments": serial_segments(40), "fontType": "outline", "height": 5,
                 "origin": [-40, -5], "fills": [fill(rng, 1, 0.1)]})
    ents.append({"kind": "path", "layer": 2, "polygons": [outline(-30, -30, 120, lambda a: 8), outline(-30, -30, 60, lambda a: 3)],
                 "fills": [fill(rng, 1, 0.3)]})
    ents.append({"kind": "path", "layer": 1, "polygons": [outline(10, -30, 80, lambda a: 9 if round(a * 40 / math.pi) % 2 else 6)],
                 "fills": [fill(rng, 1, 0.25)]})
    return doc(layers, ents)


def slow(rng):
    layers = [layer(1, rng, rise=0.5, fall=0.8), layer(2, rng, rise=30, fall=40)]
    ents = [{"kind": "path", "layer": 1 + i % 2, "polylines": [polyline(rng, 10)]} for i in range(30)]
    return doc(layers, ents)


def fixed_content(node):
    """Random codes and dates change from run to run: fixed texts instead."""
    if isinstance(node, list):
        return [fixed_content(n) for n in node]
    if isinstance(node, dict):
        if node.get("type") in ("random", "date"):
            return {"type": "fixed", "text": "R7Q2" if node["type"] == "random" else "2026-12-24"}
        return {k: fixed_content(v) for k, v in node.items()}
    return node


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in [("vector", vector), ("points", points), ("fills", fills), ("raster", raster),
                       ("spiral", spiral), ("repeated", repeated), ("many", many), ("slowpower", slow),
                       ("rings", rings)]:
        rng = random.Random("pieces-" + name)
        with open(os.path.join(out, name + ".vxdoc"), "w") as f:
            json.dump(make(rng), f)
    examples = os.path.join(HERE, "..", "..", "examples")
    for name in sorted(os.listdir(examples)):
        if name.endswith(".vxdoc"):
            with open(os.path.join(examples, name)) as f:
                example = json.load(f)
            with open(os.path.join(out, "example-" + name), "w") as f:
                json.dump(fixed_content(example), f)
    if os.path.isdir(os.path.join(out, "images")):
        shutil.rmtree(os.path.join(out, "images"))
    shutil.copytree(os.path.join(examples, "images"), os.path.join(out, "images"))


main()
