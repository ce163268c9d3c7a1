#!/usr/bin/Rscript
# Writes lat_reference.inc for the tests of the LAT method: the joined
# weighted least-squares fit of the blank and addition series with a shared
# blank level, by R's lm() with weights, and the results derived from it.
# Run once; the table is committed so that the tests need no R.
#
#     Rscript make_lat_reference.R > lat_reference.inc
#
# Blank rows (1, 0, 0), addition rows (1, vsmpl / V_i, vadd_i / V_i) with
# V_i = vadd_i + vsmpl + vbase; J = blanks followed by additions; weights 1,
# or 1 / y^2 with |y| raised to 1.5e-8.
#   res   = (vsmpl / V_1) cstd p2 / p3 (the sample in the cell of the first addition)
#   XConc = (vadd_i / V_i) (cstd - res)
#   Fung  = [vsmpl p2 / V_1, p3 / cstd, 0, 0]
#   Std   = t(N - 3) sqrt(g' vcov(fit) g), g the gradient of cstd p2 / p3
#           (no factor vsmpl / V_1), with the library's closed-form
#           Student-t approximation (qt() printed beside it)
#   R2    = unweighted, centred, over J, from the fitted values.
num <- function(v) paste(sprintf("%.17g", v), collapse = ", ")
coef68 <- c(1.000031142079355, 0.4997599066978184, 0.25284891274974763,
            0.047259983751155886, 0.03641777922896417, 0.001091704985773091)
coef95 <- c(1.9603977199071887, 2.3610596635857988, 2.931453798499647,
            2.0577916563166596, 2.6534467152759387, 0.7420551827336006)
tq <- function(cf, nu) sum(cf * c(1, 1 / nu, 1 / nu^2, 1 / nu^3, 1 / nu^4, 1 / nu^7))

cases <- list(
  list(name = "three blanks", vsmpl = 10, vbase = 10, cstd = 100,
       yblank = c(0.52, 0.49, 0.51), vadd = c(0, 0.5, 1, 1.5, 2),
       yadd = c(3.03, 5.31, 7.66, 9.63, 11.81)),
  list(name = "one blank", vsmpl = 5, vbase = 20, cstd = 40,
       yblank = c(1.21), vadd = c(0, 1, 2, 3, 4, 6),
       yadd = c(2.93, 4.41, 5.98, 7.22, 8.71, 11.02)),
  list(name = "no base", vsmpl = 20, vbase = 0, cstd = 250,
       yblank = c(0.05, 0.07), vadd = c(0, 0.2, 0.4, 0.8),
       yadd = c(1.48, 3.95, 6.27, 10.89)),
  list(name = "blank above sample", vsmpl = 10, vbase = 10, cstd = 10,
       yblank = c(2.0, 2.1, 1.95), vadd = c(0, 1, 2, 3),
       yadd = c(1.93, 2.42, 2.85, 3.33))
)
cat("// Made by make_lat_reference.R with", R.version.string, "\n")
cat("// {name, yblank, yadd, vadd, vsmpl, vbase, cstd, weighted, p, res, XConc, Fung c0, Fung c1, R2, Std at 68 %, Std at 95 %}\n")
for (c in cases) {
  for (weighted in c(FALSE, TRUE)) {
    nb <- length(c$yblank); na <- length(c$yadd)
    J <- c(c$yblank, c$yadd)
    V <- c$vadd + (c$vbase + c$vsmpl)
    D <- rbind(matrix(c(1, 0, 0), nb, 3, byrow = TRUE),
               cbind(1, c$vsmpl / V, c$vadd / V))
    w <- if (weighted) 1 / pmax(abs(J), 1.5e-8)^2 else rep(1, length(J))
    f <- lm(J ~ D - 1, weights = w)
    p <- unname(coef(f))
    nu <- length(J) - 3
    res <- (c$vsmpl / V[1]) * c$cstd * p[2] / p[3]
    xconc <- (c$vadd / V) * (c$cstd - res)
    g <- c$cstd * c(0, 1 / p[3], -p[2] / p[3]^2)
    sd <- sqrt(as.numeric(t(g) %*% vcov(f) %*% g))
    R2 <- 1 - sum((J - fitted(f))^2) / sum((J - mean(J))^2)
    cat(sprintf("// %s, %s: qt(0.84, %d) sd = %s, qt(0.975, %d) sd = %s\n",
                c$name, if (weighted) "weighted" else "unweighted",
                nu, num(qt(0.5 + 0.6826894921370859 / 2, nu) * sd), nu, num(qt(0.975, nu) * sd)))
    cat(sprintf('{"%s", {%s}, {%s}, {%s}, %s, %s, %s, %s, {%s}, %s, {%s}, %s, %s, %s, %s, %s},\n',
                c$name, num(c$yblank), num(c$yadd), num(c$vadd), num(c$vsmpl), num(c$vbase),
                num(c$cstd), if (weighted) "true" else "false", num(p), num(res), num(xconc),
                num(c$vsmpl * p[2] / V[1]), num(p[3] / c$cstd), num(R2),
                num(tq(coef68, nu) * sd), num(tq(coef95, nu) * sd)))
  }
}
