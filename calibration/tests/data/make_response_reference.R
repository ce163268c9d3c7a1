#!/usr/bin/Rscript
# Writes response_reference.inc for the tests of the response-curve method:
# for each case the start levels, the propagated variance Y of the scaled
# sample mean mean * normcal / S with its Welch-Satterthwaite degrees of
# freedom, the readings handed to the inversion, and the sample result with
# its confidence half-width at 68 %, from R's lm() and vcov() by the delta
# method. Run once; the table is committed so that the tests need no R.
#
#     Rscript make_response_reference.R > response_reference.inc
#
# Y = (mean^2 varN + normcal^2 varM) / S^2 + mean^2 normcal^2 varS / S^4
# with varM, varN, varS the variances of the means of the sample readings and
# of the two groups of start readings (0 for a group of one reading, whose
# degrees-of-freedom term is left out). The readings are rebuilt around
# their mean with sample variance t(nu) Y (identical readings) or half of it.
# The quantile t is the closed-form approximation the library uses.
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
gv <- function(v) if (length(v) < 2) 0 else var(v)

# The points at or below the cut, from the end back, group by group of equal
# x, ending after a group that keeps nothing or after the largest signal's.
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

cases <- list(
  list(name = "line", model = 2, weighted = FALSE, cutrel = 0, ncal = 3, nsmpl = 3,
       xcal = c(0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4),
       Ical = c(10.1, 9.9, 10.05, 8.1, 7.9, 6.05, 5.9, 4.1, 3.95, 2.0, 2.1),
       Ismpl = c(5.1, 4.9, 5.05, 2.9, 3.1, 3.05)),
  list(name = "quadr cut", model = 4, weighted = TRUE, cutrel = 0.9, ncal = 2, nsmpl = 2,
       xcal = c(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5),
       Ical = c(20.2, 19.8, 18.5, 18.9, 15.1, 15.3, 12.4, 12.0, 9.6, 9.9, 7.7, 7.5),
       Ismpl = c(8.1, 7.9, 4.4, 4.6, 4.5, 4.7)),
  list(name = "identical readings", model = 2, weighted = FALSE, cutrel = 0, ncal = 2, nsmpl = 3,
       xcal = c(0, 0, 1, 2, 3, 4),
       Ical = c(10.2, 9.8, 8.05, 5.9, 4.1, 1.95),
       Ismpl = c(4.9, 5.2, 5.0, 2.5, 2.5, 2.5)),
  list(name = "identical pair", model = 2, weighted = FALSE, cutrel = 0, ncal = 2, nsmpl = 3,
       xcal = c(0, 0, 1, 2, 3, 4),
       Ical = c(10.2, 9.8, 8.05, 5.9, 4.1, 1.95),
       Ismpl = c(4.9, 5.2, 5.0, 2.5, 2.5)),
  list(name = "one calibration start", model = 2, weighted = FALSE, cutrel = 0, ncal = 1, nsmpl = 3,
       xcal = c(0, 1, 2, 3, 4),
       Ical = c(10.0, 8.05, 5.9, 4.1, 1.95),
       Ismpl = c(4.9, 5.2, 5.0, 2.4, 2.6, 2.5)),
  list(name = "0nlin", model = 5, weighted = FALSE, cutrel = 0, ncal = 2, nsmpl = 2,
       xcal = c(0.5, 0.5, 1, 2, 3, 4),
       Ical = c(1.0, 1.1, 2.1, 4.3, 6.2, 8.6),
       Ismpl = c(2.0, 2.1, 5.3, 5.5, 5.2))
)
cat("// Made by make_response_reference.R with", R.version.string, "\n")
cat("// {name, model, weighted, cutrel, ncal, nsmpl, xcal, Ical, Ismpl, normcal, S, Y, nu,\n")
cat("//  readings, lencal, fit, res, stdm, stdc, Std at 68 %}\n")
for (c in cases) {
  model <- c$model; ncal <- c$ncal; nsmpl <- c$nsmpl
  normcal <- mean(c$Ical[1:ncal])
  calstart <- c$Ical[1:ncal]
  smplstart <- c$Ismpl[1:nsmpl]
  raw <- c$Ismpl[-(1:nsmpl)]
  S <- mean(smplstart)
  ns <- length(raw); nc <- length(calstart); nS <- length(smplstart)
  U <- raw * (normcal / S)
  mn <- mean(raw)
  varM <- gv(raw) / ns; varN <- gv(calstart) / nc; varS <- gv(smplstart) / nS
  Y <- (mn^2 * varN + normcal^2 * varM) / S^2 + mn^2 * normcal^2 * varS / S^4
  tM <- normcal^2 * varM / S^2; tN <- mn^2 * varN / S^2; tS <- mn^2 * normcal^2 * varS / S^4
  sum <- (if (ns > 1) tM^2 / (ns - 1) else 0) + (if (nc > 1) tN^2 / (nc - 1) else 0) +
         (if (nS > 1) tS^2 / (nS - 1) else 0)
  nu <- Y^2 / sum
  Yt <- tq(nu) * Y
  vU <- gv(U)
  if (vU == 0) {
    off <- sign(0:(ns - 1) - (ns - 1) / 2) * sqrt(Yt)
    if (ns %% 2 == 0) off <- off * sqrt((ns - 1) / ns)
    readings <- U[1] + off
  } else {
    readings <- mean(U) + (U - mean(U)) * sqrt(0.5) * sqrt(Yt / vU)
  }
  keep <- if (c$cutrel > 0) select_below_cut(c$xcal, c$Ical, normcal * c$cutrel) else seq_along(c$xcal)
  x <- c$xcal[keep]; y <- c$Ical[keep]
  w <- if (c$weighted) 1 / pmax(abs(y), 1.5e-8)^2 else rep(1, length(y))
  X <- t(sapply(x, function(v) basis(model, v)))
  if (model == 1) X <- t(X)
  f <- lm(y ~ X - 1, weights = w)
  p <- unname(coef(f)); n <- length(y); k <- length(p); m <- length(readings)
  y0 <- mean(readings)
  x0 <- uniroot(function(v) value(model, p, v) - y0, c(min(x) - 1, max(x) + 1), tol = 1e-15)$root
  sl <- slope(model, p, x0)
  g <- -basis(model, x0) / sl
  stdc <- as.numeric(t(g) %*% vcov(f) %*% g)
  stdm <- var(readings) / (m * sl^2)
  nu2 <- (stdm + stdc)^2 / (stdm^2 / (m - 1) + stdc^2 / (n - k))
  std <- tq(nu2) * sqrt(stdm + stdc)
  cat(sprintf('{"%s", %d, %s, %s, %d, %d, {%s}, {%s}, {%s}, %s, %s, %s, %s,\n  {%s}, %d, {%s}, %s, %s, %s, %s},\n',
              c$name, model, if (c$weighted) "true" else "false", num(c$cutrel), ncal, nsmpl,
              num(c$xcal), num(c$Ical), num(c$Ismpl), num(normcal), num(S), num(Y), num(nu),
              num(readings), n, num(p), num(x0), num(stdm), num(stdc), num(std)))
}
