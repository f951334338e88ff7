"""Opens a document, sets the fixed text of its entity "serial", marks 3
parts and prints each part's contents.

    VX_HOME=... VXMARK_LIBRARY=.../libQuorvel.so python3 mark_three.py plate.vxdoc [PREFIX]
"""
import sys

import vxmark


def main(path, prefix="LOT7-"):
    with vxmark.Marker() as marker:
        marker.open(path)
        marker.set_text("serial", prefix, segment=0)
        print("entities:", ", ".join(marker.entities()))
        # Three parts side by side, 10 mm apart, each with a content of its own.
        for mark in marker.marks(lambda: marker.start_placements([(0, 0), (10, 0), (20, 0)]), timeout=60):
            print(f"mark {mark.number}: {' | '.join(mark.contents)}")
        print("finished count:", marker.counts().finished)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:])
    except vxmark.VxmError as error:
        sys.exit(f"mark_three: {error}")
