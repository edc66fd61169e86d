# kind_medians.awk: reads lines "KIND ROUND WALL CPU RSS" (repack.sh's and
# python.sh's results) and prints "KIND WALL CPU RSS", each the median over
# that kind's rounds. Loaded after median.awk.
{
  key = $1
  count[key]++
  w[key, count[key]] = $3; c[key, count[key]] = $4; r[key, count[key]] = $5
}
END { for (key in count) print key, median(w, key, count[key]), median(c, key, count[key]), median(r, key, count[key]) }
