# corpus_medians.awk: reads run.sh's results ("CORPUS TOOL KIND ROUND WALL CPU
# RSS") and prints, for CORPUS (-v corpus=NAME), "TOOL KIND WALL CPU RSS
# LEAST_WALL" per run kind: medians over rounds, and the least wall time.
# Loaded after median.awk.
$1 == corpus {
  key = $2 " " $3
  count[key]++
  wall[key, count[key]] = $5; cpu[key, count[key]] = $6; rss[key, count[key]] = $7
}
END {
  for (key in count) {
    least = wall[key, 1] + 0
    for (i = 2; i <= count[key]; i++) if (wall[key, i] + 0 < least) least = wall[key, i] + 0
    print key, median(wall, key, count[key]), median(cpu, key, count[key]),
          median(rss, key, count[key]), least
  }
}
