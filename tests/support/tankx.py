#!/usr/bin/python3
"""Where the tank stands in a screenshot of the play area.

usage: tankx.py AREA.rgb    (raw 524x254 RGB bytes of the play area)
Prints the leftmost and rightmost columns with a non-black pixel in the tank's
rows (122..153), and the columns of black pixels on the hull's hole rows (141, 142)
between them: "left=L right=R holes=c1,c2,..." (left=-1 when no tank shows).
"""
import sys

import numpy as np

area = np.frombuffer(open(sys.argv[1], "rb").read(), np.uint8).reshape(254, 524, 3)
lit = area[122:154].max(axis=2).max(axis=0) > 0
cols = np.nonzero(lit)[0]
if len(cols) == 0:
    print("left=-1 right=-1 holes=")
    sys.exit(0)
left, right = int(cols[0]), int(cols[-1])
# A hole is black on both hole rows, inside the hull (tank columns 2..120).
black = (area[141].max(axis=1) == 0) & (area[142].max(axis=1) == 0)
inside = np.zeros(524, bool)
inside[max(left + 2, 0):min(left + 121, 524)] = True
holes = np.nonzero(black & inside)[0]
print(f"left={left} right={right} holes={','.join(str(int(c)) for c in holes)}")
