"""Opens a document, sets the fixed text of its entity "serial", marks 3
parts side by side in one mark and prints each part's contents.

    VX_HOME=... VXMARK_LIBRARY=.../libQuorvel.so python3 mark_three.py plate.vxdoc [PREFIX]
"""
import sys

import vxmark

PARTS = [(0, 0), (10, 0), (20, 0)]  # offsets in mm, each part with a content of its own


def main(path, prefix="LOT7-"):
    with vxmark.Marker() as marker:
        marker.open(path)
        marker.set_text("serial", prefix, segment=0)
        print("entities:", ", ".join(marker.entities()))
        marks = marker.marks(lambda: marker.start_placements(PARTS), timeout=60)
        mark = next(marks)
        # One mark is enough: stop the run (a continuous document would go on).
        marker.stop()
        marker.wait(timeout=30)
        per_part = len(mark.contents) // len(PARTS)
        for part in range(len(PARTS)):
            contents = mark.contents[part * per_part:(part + 1) * per_part]
            print(f"part {part + 1}: {' | '.join(c for c in contents if c)}")
        print("finished count:", marker.counts().finished)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:])
    except vxmark.VxmError as error:
        sys.exit(f"mark_three: {error}")
