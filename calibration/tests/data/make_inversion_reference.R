#!/usr/bin/Rscript
# Writes inversion_reference.inc for the tests of the inversion of the fitted
# calibration function. Run once; the table is committed so that the tests
# need no R.
#
#     Rscript make_inversion_reference.R > inversion_reference.inc
#
# Roots: for each model, parameters p and a signal y, the real root of
# y(x) = y inside [lo, hi], found by polyroot() on the polynomial y(x) - y
# (closed form for the straight lines), so independent of any Newton loop.
#
# The 20-step boundary of the Newton loop: for y(x) = x^2 (model 4,
# p = {0, 0, 1}) and y = 2, plain IEEE Newton steps x - (x^2 - y) / (2 x)
# from a far start roughly halve x per step. Two starts are chosen, each
# with a wide margin around the stop test |y - y(x)| <= |y| 1e-8: one that
# meets the test after exactly 20 steps and one that needs 21.
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
value <- function(model, p, x) switch(model,
  p[1] * x, p[1] + p[2] * x, p[1] * x + p[2] * x^2, p[1] + p[2] * x + p[3] * x^2,
  p[1] * x + p[2] * x^4, p[1] + p[2] * x + p[3] * x^4)
coefficients <- function(model, p, y) switch(model,   # y(x) - y, ascending powers
  c(-y, p[1]), c(p[1] - y, p[2]), c(-y, p[1], p[2]), c(p[1] - y, p[2], p[3]),
  c(-y, p[1], 0, 0, p[2]), c(p[1] - y, p[2], 0, 0, p[3]))
root <- function(model, p, y, lo, hi) {
  if (model == 1) return(y / p[1])
  if (model == 2) return((y - p[1]) / p[2])
  r <- polyroot(coefficients(model, p, y))
  r <- Re(r[abs(Im(r)) < 1e-9 & Re(r) >= lo & Re(r) <= hi])
  stopifnot(length(r) == 1)
  r
}
cases <- list(
  list(1, c(2.5528997289972897), 7.3, 0, 10),
  list(2, c(-0.16728155339806008, 2.5937001078748656), 7.3, 0, 10),
  list(3, c(2.3273958495057703, 0.047051700046576626), 7.3, 0, 10),
  list(3, c(2.3273958495057703, 0.047051700046576626), 15.7, 0, 10),
  list(4, c(0.2, 2.2, 0.06), 10, 0, 10),
  list(4, c(12.3, -1.9, -0.05), 5, 0, 10),
  list(4, c(-0.5, 2, 0.1), 0, 0, 10),
  list(5, c(2.4, 0.0015), 12, 0, 10),
  list(5, c(1.1, -0.002), 4, 0, 6),
  list(6, c(0.1, 2.45, 0.001), 14, 0, 10),
  list(6, c(9.8, -1.2, -0.0004), 2.5, 0, 10)
)
cat("// Made by make_inversion_reference.R with", R.version.string, "\n")
cat("// Roots: {model, p, y, root in [lo, hi]}\n")
cat("#ifdef TREL_INVERSION_ROOTS\n")
for (c in cases) {
  x <- root(c[[1]], c[[2]], c[[3]], c[[4]], c[[5]])
  cat(sprintf("{%d, {%s}, %s, %s},\n", c[[1]], num(c[[2]]), num(c[[3]]), num(x)))
}
cat("#endif\n")

steps <- function(x0, y, limit = 40) {
  x <- x0; s <- 0; margins <- c()
  repeat {
    d <- abs(y - x * x)
    margins <- c(margins, d / (abs(y) * 1e-8))
    if (d <= abs(y) * 1e-8) return(list(steps = s, margins = margins))
    if (s == limit) return(list(steps = NA, margins = margins))
    x <- x - (x * x - y) / (2 * x); s <- s + 1
  }
}
pick <- function(n, y) {
  for (x0 in seq(1000, 2e7, by = 997)) {
    r <- steps(x0, y)
    if (!is.na(r$steps) && r$steps == n &&
        r$margins[n] > 4 && r$margins[n + 1] < 0.25) return(x0)
  }
  stop("no start found")
}
cat("// Newton boundary for y(x) = x^2 at y = 2: starts that converge in 20 and in 21 steps\n")
cat("#ifdef TREL_NEWTON_BOUNDARY\n")
cat(sprintf("constexpr double kStartIn20 = %s;\nconstexpr double kStartIn21 = %s;\n",
            num(pick(20, 2)), num(pick(21, 2))))
cat("#endif\n")
