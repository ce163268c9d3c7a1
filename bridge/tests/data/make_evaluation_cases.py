#!/usr/bin/env python3
"""Writes evaluation_cases.txt, the evaluation inputs that the Java comparison
test and evaluation_dump both read: synthetic curves (Gaussian peaks on a
sloped background, a deterministic spike or two), as 17-digit decimals that
Java's and C's correctly rounding parsers turn into the same doubles.

Run once: python3 make_evaluation_cases.py > evaluation_cases.txt
"""
import math


def curve(ustart, uend, n, offset, slope, peaks, sign=1.0, spikes=()):
    step = (uend - ustart) / (n - 1)
    ys = []
    for i in range(n):
        x = ustart + i * step
        v = offset + slope * x
        for h, c, s in peaks:
            z = (x - c) / s
            v += h * math.exp(-0.5 * z * z)
        ys.append(sign * v)
    for at, height in spikes:
        ys[at] += height
    return ys


def numbers(values):
    return " ".join(repr(float(v)) for v in values)


def substance(name, umid, tol, wmin, wmax, ithr, blt=1, single=0, fused="-", manual="-"):
    return f"substance {name} {umid!r} {tol!r} {wmin!r} {wmax!r} {ithr!r} {blt} {single} {fused} {manual}"


def do_eval(name, technique, y, ustart, uend, subs, second=(), pre=0, options=0, trace=0):
    lines = [f"case {name} doEval", f"short {technique}", "array " + numbers(y),
             f"double {ustart!r}", f"double {uend!r}"]
    if subs is None:
        lines.append("substances null")
    else:
        lines.append(f"substances {len(subs)}")
        lines.extend(subs)
    lines += ["array " + numbers(second), f"int {pre}", f"int {options}", f"int {trace}", "end", ""]
    return "\n".join(lines)


def do_smooth(name, technique, y, ustep, second=(), pre=0, trace=0):
    return "\n".join([f"case {name} doSmooth", f"short {technique}", "array " + numbers(y),
                      f"double {ustep!r}", "array " + numbers(second), f"int {pre}", f"int {trace}", "end", ""])


three = [(4.0, 0.15, 0.015), (5.0, 0.30, 0.02), (3.0, 0.45, 0.018)]
three_subs = [substance("Zn", 0.15, 0.03, 0.005, 0.3, 0.1),
              substance("Cd\u00b2\u207a\u00df", 0.30, 0.03, 0.005, 0.3, 0.1),
              substance("Pb", 0.45, 0.03, 0.005, 0.3, 0.1)]
multi = curve(0.0, 0.6, 301, 1.0, 1.0, three, spikes=[(40, 3.0)])

out = ["# Evaluation cases read by the Java comparison test and by evaluation_dump;",
       "# written by make_evaluation_cases.py. Parameters in Java order; a",
       "# substance line: name (~ null) umid tol wmin wmax ithr baseLineType",
       "# single fused-ions (- null array, = empty, ~ a null element) manual base",
       "# (- null, else start,end,slope1,slope2 with _ for unset); 'substance null'",
       "# is a null element.", ""]
out.append(do_eval("multipeak", 1, multi, 0.0, 0.6, three_subs))
out.append(do_eval("multipeak_traced", 1, multi, 0.0, 0.6, three_subs, trace=0x7fffffff))
out.append(do_eval("multipeak_presmoothed", 1, multi, 0.0, 0.6, three_subs, pre=3))
fused = curve(0.0, 0.6, 301, 1.0, 1.0, [(4.0, 0.27, 0.02), (3.0, 0.33, 0.02)])
out.append(do_eval("fused_ions", 1, fused, 0.0, 0.6,
                   [substance("Pb", 0.27, 0.03, 0.01, 0.5, 0.1, fused="Cu"),
                    substance("Cu", 0.33, 0.03, 0.01, 0.5, 0.1)]))
out.append(do_eval("fused_single_base", 1, fused, 0.0, 0.6,
                   [substance("Pb", 0.27, 0.03, 0.01, 0.5, 0.1, single=1, fused="Cu,Tl"),
                    substance("Cu", 0.33, 0.03, 0.01, 0.5, 0.1, fused="=")]))
single = curve(0.0, 0.6, 301, 1.0, 2.0, [(5.0, 0.3, 0.04)])
out.append(do_eval("manual_base", 1, single, 0.0, 0.6,
                   [substance("Cd", 0.3, 0.04, 0.01, 0.8, 0.1, blt=2, manual="0.12,0.48,_,_")]))
out.append(do_eval("manual_start_only", 1, single, 0.0, 0.6,
                   [substance("Cd", 0.3, 0.04, 0.01, 0.8, 0.1, blt=2, manual="0.14,_,_,_")]))
falling = curve(0.6, 0.0, 301, 1.0, 2.0, [(5.0, 0.3, 0.04)], sign=-1.0)
out.append(do_eval("falling_axis", 1, falling, 0.6, 0.0, [substance("Cd", 0.3, 0.04, 0.01, 0.8, 0.1)]))
out.append(do_eval("falling_axis_kept", 1, [-v for v in falling], 0.6, 0.0,
                   [substance("Cd", 0.3, 0.04, 0.01, 0.8, 0.1)], options=1))
coarse = curve(0.0, 1.2, 31, 1.0, 2.0, [(5.0, 0.6, 0.05)])
out.append(do_eval("resampled", 1, coarse, 0.0, 1.2, [substance("Cd", 0.6, 0.05, 0.0125, 1.0, 0.1)]))
out.append(do_eval("technique_8", 8, single[:20], 0.0, 0.6, [substance("Cd", 0.3, 0.04, 0.01, 0.8, 0.1)]))
out.append(do_eval("technique_negative", -3, single[:20], 0.0, 0.6, None))
out.append(do_eval("too_few_points", 1, single[:3], 0.0, 0.6, None))
out.append(do_eval("null_substances", 1, single, 0.0, 0.6, None))
out.append(do_eval("null_texts_and_elements", 1, fused, 0.0, 0.6,
                   ["substance null", substance("~", 0.27, 0.03, 0.01, 0.5, 0.1, fused="~,Cu"),
                    substance("Cu", 0.33, 0.03, 0.01, 0.5, 0.1, fused="-")]))
spiky = curve(0.0, 0.6, 301, 1.0, 1.0, [(5.0, 0.3, 0.03)], spikes=[(0, 4.0), (120, -3.0), (200, 2.5)])
out.append(do_eval("spikes", 1, spiky, 0.0, 0.6, [substance("Cd", 0.3, 0.04, 0.01, 0.8, 0.1)]))
out.append(do_smooth("smooth", 1, spiky, 0.002, pre=3))
out.append(do_smooth("smooth_traced", 1, spiky, 0.002, trace=0x7fffffff))
out.append(do_smooth("smooth_technique_8", 8, spiky[:30], 0.002))
print("\n".join(out))
