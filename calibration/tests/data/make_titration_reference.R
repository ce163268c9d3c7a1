#!/usr/bin/Rscript
# Writes titration_reference.inc for the tests of the dilution titration: for
# a standard and a sample titration curve with noise, the volume fraction at
# the evaluation level with t^2 times its variance, the points fitted, R2
# and the relative calibration function, and the sample concentration with
# its confidence half-width, from R's lm() and vcov() by the delta method.
# Run once; the table is committed so that the tests need no R.
#
#     Rscript make_titration_reference.R > titration_reference.inc
#
# Each curve: x = vadd / (vadd + vvms); q0 the mean of the leading readings
# at the first volume; the points at or below start * q0 from the end of the
# curve back (group by group of equal volume, ending after a group that
# keeps nothing or after the largest signal's); of those the stretch up to
# the first point below eval * q0 and the repeated readings at its volume.
# The inversion is at eval * q0, its sample term from the leading readings
# times eval; t is the closed-form approximation the library uses (68 %).
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
coef68 <- c(1.000031142079355, 0.4997599066978184, 0.25284891274974763,
            0.047259983751155886, 0.03641777922896417, 0.001091704985773091)
tq <- function(nu) sum(coef68 * c(1, 1 / nu, 1 / nu^2, 1 / nu^3, 1 / nu^4, 1 / nu^7))
basis <- function(model, x) switch(model, x, c(1, x), c(x, x^2), c(1, x, x^2),
                                  c(x, x^4), c(1, x, x^4))
slope <- function(model, p, x) switch(model, p[1], p[2], p[1] + 2 * p[2] * x,
                                      p[2] + 2 * p[3] * x, p[1] + 4 * p[2] * x^3,
                                      p[2] + 4 * p[3] * x^3)
value <- function(model, p, x) sum(p * basis(model, x))
fung <- function(model, p) switch(model, c(0, p[1], 0, 0), c(p[1], p[2], 0, 0),
                                  c(0, p[1], p[2], 0), c(p[1], p[2], p[3], 0),
                                  c(0, p[1], 0, p[2]), c(p[1], p[2], 0, p[3]))
select_below_cut <- function(X, R, cut) {
  p <- which.max(R); i <- length(X); keep <- c()
  while (i >= 1) {
    kept <- FALSE
    repeat {
      if (R[i] <= cut) { keep <- c(i, keep); kept <- TRUE }
      i <- i - 1
      if (!(i >= 1 && X[i] == X[i + 1])) break
    }
    if (i < p || !kept) break
  }
  keep
}

curve <- function(q, vadd, vvms, start, eval, model) {
  m <- 1
  while (m < length(vadd) && vadd[m] == vadd[m + 1]) m <- m + 1
  q0 <- mean(q[1:m])
  x <- vadd / (vadd + vvms)
  keep <- select_below_cut(x, q, start * q0)
  xs <- x[keep]; qs <- q[keep]
  i <- 1
  while (i < length(qs) && qs[i] >= eval * q0) i <- i + 1
  while (i < length(qs) && xs[i] == xs[i + 1]) i <- i + 1
  xs <- xs[1:i]; qs <- qs[1:i]
  X <- t(sapply(xs, function(v) basis(model, v)))
  f <- lm(qs ~ X - 1)
  p <- unname(coef(f)); n <- length(qs); k <- length(p)
  ym <- eval * q[1:m]
  x0 <- uniroot(function(v) value(model, p, v) - mean(ym), range(xs), tol = 1e-15)$root
  sl <- slope(model, p, x0)
  g <- -basis(model, x0) / sl
  stdc <- as.numeric(t(g) %*% vcov(f) %*% g)
  stdm <- var(ym) / (m * sl^2)
  nu <- (stdm + stdc)^2 / (stdm^2 / (m - 1) + stdc^2 / (n - k))
  r2 <- 1 - sum(residuals(f)^2) / sum((qs - mean(qs))^2)
  list(xcut = x0, xcutvar = tq(nu)^2 * (stdm + stdc), used = n, r2 = r2,
       fung = fung(model, p) / q0 * c(1, 1 / vvms, 1 / vvms^2, 1 / vvms^4))
}

std <- list(q = c(10.05, 9.95, 10.0, 9.02, 8.21, 7.36, 6.71, 6.63, 5.98, 5.41, 4.77, 4.85, 4.30),
            vadd = c(0, 0, 0, 0.5, 1, 1.5, 2, 2, 2.5, 3, 3.5, 3.5, 4),
            vvms = 10, start = 0.9, model = 2)
smp <- list(q = c(8.04, 7.96, 7.35, 6.81, 6.22, 5.71, 5.18, 4.62, 4.11, 3.66, 3.69, 3.12),
            vadd = c(0, 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4, 4.5),
            vvms = 12, start = 0.95, model = 4)
eval <- 0.5; cstd <- 2.5
a <- curve(std$q, std$vadd, std$vvms, std$start, eval, std$model)
b <- curve(smp$q, smp$vadd, smp$vvms, smp$start, eval, smp$model)
csupp <- cstd * a$xcut / b$xcut
sd <- cstd * sqrt(a$xcutvar / b$xcut^2 + (a$xcut / b$xcut^2)^2 * b$xcutvar)
cat("// Made by make_titration_reference.R with", R.version.string, "\n")
cat("// The two curves {q, vadd, vvms, start, model}, eval and cstd, then per curve\n")
cat("// {xcut, xcutvar, used, R2, Fung}, then csupp and its half-width.\n")
cat(sprintf("const Curve kStandard = {{%s}, {%s}, %s, %s, %d};\n", num(std$q), num(std$vadd),
            num(std$vvms), num(std$start), std$model))
cat(sprintf("const Curve kSample = {{%s}, {%s}, %s, %s, %d};\n", num(smp$q), num(smp$vadd),
            num(smp$vvms), num(smp$start), smp$model))
cat(sprintf("const double kEval = %s;\nconst double kCstd = %s;\n", num(eval), num(cstd)))
for (r in list(list("kStandardResult", a), list("kSampleResult", b))) {
  v <- r[[2]]
  cat(sprintf("const CurveResult %s = {%s, %s, %d, %s, {%s}};\n", r[[1]], num(v$xcut), num(v$xcutvar),
              v$used, num(v$r2), num(v$fung)))
}
cat(sprintf("const double kCsupp = %s;\nconst double kCsuppStd = %s;\n", num(csupp), num(sd)))
