# Reference two-sided Student-t quantiles for the confidence levels of the
# calibration library, from R's qt. Run once; the table is committed:
#   Rscript make_t_quantiles.R > t_quantiles.csv
# The 68 % level is one sigma, rounded: probability 0.6827.
levels <- c(68, 90, 95, 99)
probability <- c(0.6827, 0.90, 0.95, 0.99)
nu <- c(1:10, 2.5)
cat("level,probability,nu,quantile\n")
for (k in seq_along(levels)) {
  for (n in nu) {
    q <- qt(1 - (1 - probability[k]) / 2, n)
    cat(sprintf("%d,%.4f,%s,%.17g\n", levels[k], probability[k], format(n), q))
  }
}
