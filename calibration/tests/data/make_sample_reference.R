#!/usr/bin/Rscript
# Writes sample_reference.inc for the tests of the sample step: the sample
# concentration, its two variance terms, the Welch-Satterthwaite degrees of
# freedom and the confidence half-widths at 68 % and 95 %, computed from R's
# lm() and vcov() by the delta method. Run once; the table is committed so
# that the tests need no R.
#
#     Rscript make_sample_reference.R > sample_reference.inc
#
# stdc = g' vcov(fit) g with g the gradient of the inverted function x(p) at
# the mean sample signal (-b(x)/y'(x)); stdm = var(ym) / (m y'(x)^2).
# For the straight line the calibration term is also given by the textbook
# formula (s^2/b^2) (1/n + (ym - ybar)^2 / (b^2 Sxx)) (NaN for other models).
# The variance case: 1 both variances, 2 only the calibration's (one sample
# signal: stdm = stdc), 3 only the sample's (as many standards as
# parameters: stdc = 0, nu = m - 1).
# The half-width is t(nu) sqrt(stdm + stdc), with t the closed-form
# approximation of the two-sided Student-t quantile that the library uses;
# qt() is printed beside it for comparison.
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
coef68 <- c(1.000031142079355, 0.4997599066978184, 0.25284891274974763,
            0.047259983751155886, 0.03641777922896417, 0.001091704985773091)
coef95 <- c(1.9603977199071887, 2.3610596635857988, 2.931453798499647,
            2.0577916563166596, 2.6534467152759387, 0.7420551827336006)
tq <- function(cf, nu) sum(cf * c(1, 1 / nu, 1 / nu^2, 1 / nu^3, 1 / nu^4, 1 / nu^7))
basis <- function(model, x) switch(model, x, c(1, x), c(x, x^2), c(1, x, x^2),
                                  c(x, x^4), c(1, x, x^4))
slope <- function(model, p, x) switch(model, p[1], p[2], p[1] + 2 * p[2] * x,
                                      p[2] + 2 * p[3] * x, p[1] + 4 * p[2] * x^3,
                                      p[2] + 4 * p[3] * x^3)
value <- function(model, p, x) sum(p * basis(model, x))

cases <- list(
  list(name = "line3", model = 2, weighted = FALSE,
       x = c(1, 2, 3, 4, 5, 6), y = c(2.9, 5.2, 7.1, 8.8, 11.2, 13.0),
       ym = c(7.9, 8.3, 8.0)),
  list(name = "line1", model = 2, weighted = FALSE,
       x = c(1, 2, 3, 4, 5, 6), y = c(2.9, 5.2, 7.1, 8.8, 11.2, 13.0),
       ym = c(8.1)),
  list(name = "quadr", model = 4, weighted = TRUE,
       x = c(0.5, 1, 1, 2, 3, 4, 5, 6),
       y = c(1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70),
       ym = c(8.52, 8.71, 8.60, 8.66)),
  list(name = "line2pts", model = 2, weighted = FALSE,
       x = c(1, 3), y = c(2.9, 7.1), ym = c(5.0, 5.2, 4.9)),
  list(name = "0nlin", model = 5, weighted = FALSE,
       x = c(0.5, 1, 2, 3, 4, 5, 6),
       y = c(1.2, 2.5, 5.3, 7.6, 10.6, 13.2, 16.9),
       ym = c(11.1, 11.4))
)
cat("// Made by make_sample_reference.R with", R.version.string, "\n")
cat("// {name, model, weighted, xcal, ycal, ym, case, res, stdm, stdc, textbook stdc, nu, Std at 68 %, Std at 95 %}\n")
for (c in cases) {
  x <- c$x; y <- c$y; ym <- c$ym; model <- c$model
  w <- if (c$weighted) 1 / pmax(abs(y), 1.5e-8)^2 else rep(1, length(y))
  X <- t(sapply(x, function(v) basis(model, v)))
  if (model == 1) X <- t(X)
  f <- lm(y ~ X - 1, weights = w)
  p <- unname(coef(f)); n <- length(y); k <- length(p); m <- length(ym)
  case <- if (n - k >= 1 && m >= 2) 1 else if (n - k >= 1) 2 else 3
  y0 <- mean(ym)
  x0 <- uniroot(function(v) value(model, p, v) - y0, c(0, 10), tol = 1e-15)$root
  sl <- slope(model, p, x0)
  g <- -basis(model, x0) / sl
  stdc <- if (case == 3) 0 else as.numeric(t(g) %*% vcov(f) %*% g)
  if (case == 3) {
    stdm <- var(ym) / (m * sl^2)
    nu <- m - 1
  } else if (case == 1) {
    stdm <- var(ym) / (m * sl^2)
    nu <- (stdm + stdc)^2 / (stdm^2 / (m - 1) + stdc^2 / (n - k))
  } else {
    stdm <- stdc
    nu <- (stdm + stdc)^2 / (stdm^2 + stdc^2 / (n - k))
  }
  textbook <- NaN
  if (model == 2 && case != 3 && !c$weighted) {
    s2 <- sum(residuals(f)^2) / (n - 2); b <- p[2]; Sxx <- sum((x - mean(x))^2)
    textbook <- s2 / b^2 * (1 / n + (y0 - mean(y))^2 / (b^2 * Sxx))
  }
  cat(sprintf("// %s: qt(0.84, nu) = %s, qt(0.975, nu) = %s\n", c$name,
              num(qt(0.5 + 0.6826894921370859 / 2, nu)), num(qt(0.975, nu))))
  cat(sprintf('{"%s", %d, %s, {%s}, {%s}, {%s}, %d, %s, %s, %s, %s, %s, %s, %s},\n',
              c$name, model, if (c$weighted) "true" else "false",
              num(x), num(y), num(ym), case, num(x0), num(stdm), num(stdc),
              if (is.nan(textbook)) "kNaN" else num(textbook), num(nu),
              num(tq(coef68, nu) * sqrt(stdm + stdc)),
              num(tq(coef95, nu) * sqrt(stdm + stdc))))
}
