#!/usr/bin/env python3
"""Writes each fuzz target's starting corpus, in the byte encoding that
generated_call.h describes: typical accepted calls, the edges of the image,
and one call for each way a call is refused. Run it again after a change to
the encoding: tests/fuzz/make_seeds.py (it writes tests/fuzz/corpus/)."""

import hashlib
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Header bytes.
OUTPUTS = {1: 0, 0: 4, 2: 6, 3: 7}
HOST_NAN = {"plain": 0, "payload": 1, "negative": 2}


def inputs_byte(n, usual):
    return 0 if n == usual else 5 + 8 * n


CLASSES = {"double": 0, "single": 10, "logical": 11, "char": 12, "cell": 13, "int32": 14, "struct": 15}
KINDS = {"real": 0, "complex": 13, "sparse": 14, "complex sparse": 15}
HUGE_SIZES = [2147483647, 2147483648, 2147483649, 3000000000, 4294967295, 4294967296, 4294967297, 65536,
              65537, 32768, 46341, 1 << 40, 100000, 2147483646, 1 << 33, 1000000000000]
SUGGESTED = {"same": 1, "reversed": 3, "column": 4, "longer": 5, "shorter": 6}


def size_byte(n):
    if n < 8:
        return n
    if n < 24:
        return 192 + n - 8
    return 240 + HUGE_SIZES.index(n)


class Bits(int):
    """A double given by its bit pattern: a NaN with a sign and payload of its
    own, which a Python float need not keep."""


def value_bytes(v):
    """A value exactly: kind 12 (its bit pattern) with 8 bytes."""
    if isinstance(v, Bits):
        return bytes([12]) + struct.pack("<Q", v)
    return bytes([12]) + struct.pack("<d", v)


def small_value_bytes(v):
    """A whole number from 0 to 5, for inputs whose values are measured
    against an edge of 4 (kind 0, the byte taken modulo 6)."""
    assert v in range(6)
    return bytes([0, v])


def array(dims=None, values=(), cls="double", kind="real", like=None, small=False):
    """One input: explicit sizes, or a shape relative to the suggested one.
    Values left out read as 0 only in the last input of the bytes (they run
    out there); any other input must be given all its values."""
    out = bytes([CLASSES[cls], KINDS[kind]])
    if like is not None:
        out += bytes([SUGGESTED[like]])
    else:
        out += bytes([(len(dims) - 2) << 3]) + bytes(size_byte(d) for d in dims)
    for v in values:
        out += small_value_bytes(v) if small else value_bytes(v)
    return out


def call(inputs, usual, nlhs=1, nrhs=None, host_nan="plain", guarded=False):
    nrhs = len(inputs) if nrhs is None else nrhs
    header = bytes([OUTPUTS[nlhs], inputs_byte(nrhs, usual), HOST_NAN[host_nan], 1 if guarded else 0])
    return header + b"".join(inputs)


def numel(dims):
    n = 1
    for d in dims:
        n *= d
    return n


def ramp(dims, scale=1.0):
    return [scale * (i + 1) for i in range(numel(dims))]


NAN, INF = math.nan, math.inf
# Octave's NA, a negative NaN and a signalling one.
NA, MINUS_NAN, SIGNALLING = Bits(0x7FF840F440000000), Bits(0xFFF8000000000000), Bits(0x7FF0000000000BAD)


def bilistack_seeds():
    def b(image, x, y, **kw):
        return call([image, x, y], 3, **kw)

    img = array([4, 5], ramp([4, 5]))
    seeds = {
        "interior": b(img, array([2, 3], [1.5, 2.25, 3.75, 4.5, 1.0, 2.0]), array(like="same", values=[1.5, 2.0, 3.25, 1.75, 4.0, 3.5])),
        "edges": b(img, array([1, 8], [5, 5, 1, 5 + 1e-9, 0.999, 5, math.nextafter(5, 9), 4.999]),
                   array(like="same", values=[4, 2.5, 4, 2, 2, 4 + 1e-9, 1, 4])),
        "non-finite coordinates": b(img, array([1, 7], [NAN, INF, -INF, 1e12, -1e12, 2.0, 2147483648.0]),
                                    array(like="same", values=[2, 2, 2, 2, 2, NAN, -2147483649.0]), host_nan="payload"),
        "non-finite pixels": b(array([3, 3], [1, NAN, 3, 4, INF, 6, -INF, 8, 9]),
                               array([1, 4], [1, 2, 2.5, 3]), array(like="same", values=[1, 2, 1.5, 3])),
        "kinds of NaN pixels": b(array([3, 3], [NA, MINUS_NAN, SIGNALLING, INF, -0.0, 1e300, 5e-324, -INF, 2.0]),
                                 array([1, 9], [1, 2, 3, 1.5, 2.5, 3, 1, 2, 2.75]),
                                 array(like="same", values=[1, 1, 2, 2.5, 1.5, 3, 3, 2, 1.25]), host_nan="negative"),
        "kinds of NaN pixels, one row": b(array([1, 4], [MINUS_NAN, 1, INF, NA]), array([1, 5], [1, 2, 2.5, 3, 4]),
                                          array(like="same", values=[1] * 5)),
        "stack of five": b(array([3, 3, 5], ramp([3, 3, 5], 0.5)), array([2, 2], [1.5, 3, 2, 1]),
                           array(like="reversed", values=[2.5, 3, 1, 1.25]), guarded=True),
        "stack of seven": b(array([2, 2, 7], ramp([2, 2, 7])), array([1, 3], [1, 1.5, 2]), array(like="same", values=[1, 1.5, 2])),
        "four-dimensional stack": b(array([2, 2, 2, 3], ramp([2, 2, 2, 3])), array([1, 3], [1, 2, 2]),
                                    array(like="same", values=[1, 2, 3])),
        "one row": b(array([1, 3], [10, 20, 40]), array([1, 5], [1, 1.5, 2.25, 3, 3.5]), array(like="same", values=[1] * 5)),
        "one column": b(array([3, 1], [10, 20, 40]), array([1, 4], [1, 1, 1, 2]), array(like="same", values=[1.5, 2.25, 3, 1])),
        "one pixel": b(array([1, 1], [7]), array([1, 3], [1, 1, 1.5]), array(like="same", values=[1, 0.5, 1]), guarded=True),
        "X of three dimensions": b(array([5, 5], ramp([5, 5])), array([2, 3, 2], [2] * 12), array([3, 2, 2], [1] * 12)),
        "no points": b(img, array([0, 0]), array([0, 0]), nlhs=0),
        "no images": b(array([5, 5, 0]), array([2, 3], [1] * 6), array(like="same", values=[1] * 6)),
        "no images, large sizes": b(array([0, 2, 3, 2147483646, 0]), array([1, 1], [1]), array([1, 1], [1])),
        "two outputs": b(img, array([1, 1], [1]), array([1, 1], [1]), nlhs=2),
        "two inputs": call([img, array([1, 1], [1])], 3),
        "four inputs": call([img, array([1, 1], [1]), array([1, 1], [1]), array([1, 1], [1])], 3),
        "single stack": b(array([2, 2], [1, 2, 3, 4], cls="single"), array([1, 1], [1]), array([1, 1], [1])),
        "int32 X": b(img, array([1, 1], [1], cls="int32"), array([1, 1], [1])),
        "logical Y": b(img, array([1, 1], [1]), array([1, 1], [1], cls="logical")),
        "counts differ": b(img, array([1, 6], [1] * 6), array([1, 5], [1] * 5)),
        "dimension counts differ": b(array([5, 5], ramp([5, 5])), array([2, 3, 2], [1] * 12), array([12, 1], [1] * 12)),
        "sparse stack": b(array([2, 2], [1, 0, 0, 1], kind="sparse"), array([1, 1], [1]), array([1, 1], [1])),
        "complex X": b(img, array([1, 1], [1], kind="complex"), array([1, 1], [1])),
        "stack too wide": b(array([0, 3000000000]), array([1, 1], [1]), array([1, 1], [1])),
        "X too wide": b(img, array([0, 3000000000]), array([0, 3000000000])),
        "too many images": b(array([1, 1, 65536, 32768]), array([1, 1], [1]), array([1, 1], [1])),
    }
    return seeds


def driftmap_seeds():
    def d(features, m, n, unused, sigma, nlhs=2, extra=(), **kw):
        # M, N, sigma and the unused input come first in the bytes, Features last.
        inputs = [m, n, sigma, unused, features][:5] + list(extra)
        return call(inputs, 5, nlhs=nlhs, **kw)

    def scalar(v, **kw):
        return array([1, 1], [v], **kw)

    def one_neighbour(size, r, c):
        """All 0 but channel 0 of pixel (r, c): the values up to it, the rest
        left to the bytes running out."""
        index = r + size * c
        return array(like="same", values=[0] * index + [1], small=True)

    ramp = [i % 6 for i in range(12 * 12 * 3)]
    seeds = {
        "interior": d(array(like="same", values=ramp, small=True), scalar(12), scalar(12), scalar(0), scalar(-1)),
        "one interior pixel, one output": d(array(like="same", values=[(i * 7) % 6 for i in range(363)], small=True),
                                            scalar(11), scalar(11), scalar(0), scalar(0.5), nlhs=1),
        "flat image": d(array(like="same"), scalar(14), scalar(13), scalar(0), scalar(2.5), guarded=True),
        "one differing neighbour, sigma -1": d(one_neighbour(11, 5, 6), scalar(11), scalar(11), scalar(0), scalar(-1)),
        "one differing neighbour below, sigma +1": d(one_neighbour(12, 6, 5), scalar(12), scalar(11), scalar(0), scalar(1)),
        "sigma 0": d(array(like="same", values=ramp, small=True), scalar(12), scalar(12), scalar(0), scalar(0.0)),
        "NaN sigma and feature": d(array([12, 12, 3], [NAN, 1e308, -1e308, INF]), scalar(12), scalar(12), scalar(0), scalar(NAN)),
        "kinds of NaN features": d(array([12, 12, 3], [0.5] * 65 + [NA] + [0.5] * 12 + [SIGNALLING] + [0.5] * 200 + [MINUS_NAN]),
                                   scalar(12), scalar(12), scalar(0), scalar(-1)),
        "overflowing weight": d(array([12, 12, 3], [1e200] * 40), scalar(12), scalar(12), scalar(0), scalar(1e-300)),
        "underflowing weights": d(array([11, 11, 3], [1e10] * 66 + [0.0] + [1e10] * 10), scalar(11), scalar(11), scalar(0), scalar(-1)),
        "fractional sizes": d(array([12, 11, 3], ramp[:396], small=True), scalar(12.9), scalar(11.999), scalar(0), scalar(-2)),
        "negative half": d(array([0, 0]), scalar(-0.5), scalar(11), scalar(0), scalar(1), nlhs=0),
        "longer Features": d(array(like="longer", values=ramp, small=True), scalar(12), scalar(12), array([2, 2], [1, 2, 3, 4]), scalar(-1)),
        "Features as a column": d(array(like="column", values=ramp, small=True), scalar(12), scalar(12), array([1, 3], [0, 0, 0], cls="char"), scalar(-1)),
        "four-dimensional Features": d(array([12, 12, 1, 3], ramp, small=True), scalar(12), scalar(12), array([0, 0]), scalar(-1)),
        "tall and empty": d(array([0, 0]), scalar(2147483647.0), scalar(0), scalar(0), scalar(1)),
        "three outputs": d(array([1, 1], [0]), scalar(1), scalar(1), scalar(0), scalar(1), nlhs=3),
        "four inputs": call([scalar(1), scalar(1), scalar(0), array([1, 3], [0, 0, 0])], 5),
        "six inputs": d(array([1, 3], [0, 0, 0]), scalar(1), scalar(1), scalar(0), scalar(1), extra=[scalar(1)]),
        "single Features": d(array([11, 11, 3], cls="single"), scalar(11), scalar(11), scalar(0), scalar(1)),
        "sparse Features": d(array([3, 1], [1, 0, 1], kind="sparse"), scalar(1), scalar(1), scalar(0), scalar(1)),
        "complex Features": d(array([3, 1], [1, 0, 1], kind="complex"), scalar(1), scalar(1), scalar(0), scalar(1)),
        "empty M": d(array([3, 1], [1, 0, 1]), array([0, 0]), scalar(1), scalar(0), scalar(1)),
        "NaN N": d(array([3, 1], [1, 0, 1]), scalar(1), scalar(NAN), scalar(0), scalar(1)),
        "infinite M": d(array([3, 1], [1, 0, 1]), scalar(INF), scalar(1), scalar(0), scalar(1)),
        "negative N": d(array([3, 1], [1, 0, 1]), scalar(1), scalar(-1), scalar(0), scalar(1)),
        "M beyond 32 bits": d(array([3, 1], [1, 0, 1]), scalar(2147483648.0), scalar(1), scalar(0), scalar(1)),
        "Features one short": d(array(like="shorter"), scalar(11), scalar(11), scalar(0), scalar(1)),
        "Features far too short": d(array([3, 1], [1, 0, 1]), scalar(65536), scalar(65536), scalar(0), scalar(1)),
        # No value in a cell, a struct or an empty array, sparse or full, which
        # driftmap refuses; a sparse array's first nonzero element, 0 if none.
        "cell M": d(array([3, 1], [1, 0, 1]), scalar(1, cls="cell"), scalar(1), scalar(0), scalar(1)),
        "struct sigma": d(array([3, 1], [1, 0, 1]), scalar(1), scalar(1), scalar(0), scalar(1, cls="struct")),
        "empty sigma": d(array([3, 1], [1, 0, 1]), scalar(1), scalar(1), scalar(0), array([1, 0])),
        "empty sparse sigma": d(array([12, 12, 3], ramp, small=True), scalar(12), scalar(12), scalar(0),
                                array([0, 0], kind="sparse")),
        "sparse M led by a zero": d(array([12, 12, 3], ramp, small=True), array([1, 2], [0, 12], kind="sparse"),
                                    scalar(12), scalar(0), scalar(-1)),
    }
    return seeds


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for label, data in seeds.items():
        digest = hashlib.sha1(data).hexdigest()[:12]
        with open(os.path.join(folder, f"{label.replace(' ', '-').replace(',', '')}-{digest}"), "wb") as f:
            f.write(data)


def main():
    write("bilistack", bilistack_seeds())
    write("driftmap", driftmap_seeds())
    return 0


if __name__ == "__main__":
    sys.exit(main())
