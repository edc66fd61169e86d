# median.awk: median(VALUES, KEY, COUNT), the median of VALUES[KEY, 1..COUNT];
# loaded with -f before the scripts that use it.
function median(values, key, count,    sorted, i, j, held) {
  for (i = 1; i <= count; i++) sorted[i] = values[key, i] + 0
  for (i = 2; i <= count; i++) {
    held = sorted[i]
    for (j = i - 1; j >= 1 && sorted[j] > held; j--) sorted[j + 1] = sorted[j]
    sorted[j + 1] = held
  }
  return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
}
