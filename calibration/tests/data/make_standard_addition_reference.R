#!/usr/bin/Rscript
# Writes standard_addition_reference.inc for the tests of the standard-addition
# method, from the textbook form of the method. Run once; the table is
# committed so that the tests need no R.
#
#     Rscript make_standard_addition_reference.R > standard_addition_reference.inc
#
# The signals y_i of a sample volume vsmpl after additions vadd_i of a
# standard of concentration cadd are volume-corrected, z_i = y_i V_i / vsmpl
# with V_i = vadd_i + vsmpl, and regressed on the added concentration
# x_i = cadd vadd_i / vsmpl: z = a + b x. A weight w_i of a signal becomes
# w_i (vsmpl / V_i)^2 for the corrected signal (the weighted residual
# w r^2 is the same in both scales). The sample concentration is the
# extrapolated x intercept a / b, and its standard error the textbook
#     s_xE = (s / b) sqrt(1 / sum w + ybar_w^2 / (b^2 Sxx_w))
# with the weighted means xbar_w, ybar_w, Sxx_w = sum w (x - xbar_w)^2 and
# s^2 = sum w r^2 / (n - 2). Std = t(n - 2) s_xE with the closed-form
# Student-t approximation of the library (qt() printed beside it). R2 is
# unweighted over the measured signals y, from the fitted values
# zhat vsmpl / V. The plain unweighted fit of z on x (what a textbook
# without the weight transformation would do) is printed as a comment: it is
# not the same fit.
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
coef68 <- c(1.000031142079355, 0.4997599066978184, 0.25284891274974763,
            0.047259983751155886, 0.03641777922896417, 0.001091704985773091)
coef95 <- c(1.9603977199071887, 2.3610596635857988, 2.931453798499647,
            2.0577916563166596, 2.6534467152759387, 0.7420551827336006)
tq <- function(cf, nu) sum(cf * c(1, 1 / nu, 1 / nu^2, 1 / nu^3, 1 / nu^4, 1 / nu^7))

cases <- list(
  list(name = "five additions", vsmpl = 10, cadd = 100,
       vadd = c(0, 0.5, 1, 1.5, 2),
       y = c(5.03, 9.49, 13.71, 17.28, 21.12)),
  list(name = "unequal steps", vsmpl = 20, cadd = 50,
       vadd = c(0, 1, 2, 4, 8, 10),
       y = c(0.412, 2.71, 4.85, 8.70, 14.91, 17.62)),
  list(name = "large dilution", vsmpl = 1, cadd = 10,
       vadd = c(0, 1, 2, 3),
       y = c(2.02, 5.95, 7.41, 7.96)),
  list(name = "below zero", vsmpl = 5, cadd = 20,
       vadd = c(0, 1, 2, 3),
       y = c(-0.05, 3.41, 6.02, 8.11))
)
cat("// Made by make_standard_addition_reference.R with", R.version.string, "\n")
cat("// {name, ymeas, vadd, vsmpl, cadd, weighted, res, Fung c0, Fung c1, R2, varc, Std at 68 %, Std at 95 %}\n")
for (c in cases) {
  for (weighted in c(FALSE, TRUE)) {
    y <- c$y; vadd <- c$vadd; vsmpl <- c$vsmpl; cadd <- c$cadd
    n <- length(y)
    V <- vadd + vsmpl
    z <- y * V / vsmpl
    x <- cadd * vadd / vsmpl
    w <- if (weighted) 1 / pmax(abs(y), 1.5e-8)^2 else rep(1, n)
    wz <- w * (vsmpl / V)^2
    f <- lm(z ~ x, weights = wz)
    a <- unname(coef(f)[1]); b <- unname(coef(f)[2])
    s2 <- sum(wz * residuals(f)^2) / (n - 2)
    xw <- sum(wz * x) / sum(wz); yw <- sum(wz * z) / sum(wz)
    Sxx <- sum(wz * (x - xw)^2)
    xE <- a / b
    sxE <- sqrt(s2 / b^2 * (1 / sum(wz) + yw^2 / (b^2 * Sxx)))
    yhat <- fitted(f) * vsmpl / V
    R2 <- 1 - sum((y - yhat)^2) / sum((y - mean(y))^2)
    nu <- n - 2
    plain <- lm(z ~ x)
    cat(sprintf("// %s, %s: qt(0.84, %d) s_xE = %s, qt(0.975, %d) s_xE = %s; plain unweighted fit of z on x: x intercept %s\n",
                c$name, if (weighted) "weighted" else "unweighted",
                nu, num(qt(0.5 + 0.6826894921370859 / 2, nu) * sxE), nu, num(qt(0.975, nu) * sxE),
                num(unname(coef(plain)[1] / coef(plain)[2]))))
    cat(sprintf('{"%s", {%s}, {%s}, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s},\n',
                c$name, num(y), num(vadd), num(vsmpl), num(cadd),
                if (weighted) "true" else "false",
                num(xE), num(a), num(b), num(R2), num(s2),
                num(tq(coef68, nu) * sxE), num(tq(coef95, nu) * sxE)))
  }
}
