#!/usr/bin/Rscript
# Writes fit_reference.inc: weighted least-squares fits of the six fitted
# calibration models by R's lm(), for the tests of the model fit. Run once;
# the table is committed so that the tests need no R.
#
#     Rscript make_fit_reference.R > fit_reference.inc
#
# Per case: parameters (coef), residual variance sigma^2 (sum w r^2 / (n-k)),
# the unscaled covariance (X'WX)^-1 (summary()$cov.unscaled, row-major), the
# coefficient of determination computed unweighted and centred over all
# points from the weighted fit (our definition), and R's own r.squared
# (weighted, and uncentred for fits through the origin) for contrast.
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")

sets <- list(
  list(name = "curved", x = c(0.5, 1, 1, 2, 3, 4, 5, 6),
       y = c(1.41, 2.52, 2.47, 4.81, 7.30, 9.96, 12.85, 15.70)),
  list(name = "blank", x = c(0, 1, 2, 3, 4, 5),
       y = c(1e-9, 1.02, 1.98, 3.05, 3.96, 5.03)),
  list(name = "falling", x = c(1, 2, 3, 4, 5, 6),
       y = c(10.2, 8.1, 5.9, 4.2, 1.8, -0.3))
)
designs <- list(
  function(x) cbind(x),
  function(x) cbind(1, x),
  function(x) cbind(x, x^2),
  function(x) cbind(1, x, x^2),
  function(x) cbind(x, x^4),
  function(x) cbind(1, x, x^4)
)

cat("// Made by make_fit_reference.R with", R.version.string, "\n")
cat("// {set, model, weighted, x, y, fit, varc, cov (row-major), R2 (unweighted, centred), R's r.squared}\n")
for (s in sets) {
  for (model in 1:6) {
    for (weighted in c(FALSE, TRUE)) {
      x <- s$x; y <- s$y
      w <- if (weighted) 1 / pmax(abs(y), 1.5e-8)^2 else rep(1, length(y))
      X <- designs[[model]](x)
      # With an intercept, let R know it, so that its own r.squared is centred.
      f <- if (model %% 2 == 0) lm(y ~ X[, -1], weights = w) else lm(y ~ X - 1, weights = w)
      sm <- summary(f)
      k <- ncol(X); n <- length(y)
      yhat <- as.vector(X %*% coef(f))
      r2 <- (sum((y - mean(y))^2) - sum((y - yhat)^2)) / sum((y - mean(y))^2)
      varc <- sum(w * (y - yhat)^2) / (n - k)
      cat(sprintf('{"%s", %d, %s, {%s}, {%s}, {%s}, %s, {%s}, %s, %s},\n',
                  s$name, model, if (weighted) "true" else "false",
                  num(x), num(y), num(coef(f)), num(varc),
                  num(t(sm$cov.unscaled)), num(r2), num(sm$r.squared)))
    }
  }
}
