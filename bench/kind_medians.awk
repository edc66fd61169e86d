# kind_medians.awk: reads lines "KIND ROUND WALL CPU RSS" (repack.sh's and
# python.sh's results) and prints "KIND WALL CPU RSS", each the median over
# that kind's rounds.
function median(values, key, count,    sorted, i, j, held) {
  for (i = 1; i <= count; i++) sorted[i] = values[key, i] + 0
  for (i = 2; i <= count; i++) {
    held = sorted[i]
    for (j = i - 1; j >= 1 && sorted[j] > held; j--) sorted[j + 1] = sorted[j]
    sorted[j + 1] = held
  }
  return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
}
{
  key = $1
  count[key]++
  w[key, count[key]] = $3; c[key, count[key]] = $4; r[key, count[key]] = $5
}
END { for (key in count) print key, median(w, key, count[key]), median(c, key, count[key]), median(r, key, count[key]) }
