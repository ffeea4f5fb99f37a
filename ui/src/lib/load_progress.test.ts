import { describe, expect, it } from "vitest";
import { durationText, progressPercent, progressText, readingText, secondsLeft } from "./load_progress";

const at = (days_done: number, days_total: number) => ({ days_done, days_total, date: 20000 });

describe("the load's progress line", () => {
  it.each([
    [at(0, 20), 0],
    [at(5, 20), 25],
    [at(20, 20), 100],
    [at(0, 0), 0],
    [at(3, 0), 0],
    [at(25, 20), 100],
  ])("fills the bar of %j to %d %", (progress, percent) => expect(progressPercent(progress)).toBe(percent));

  it.each([
    [at(0, 20), 10, null],
    [at(5, 20), 10, 30],
    [at(20, 20), 40, 0],
  ])("estimates from %j after %d s: %s s left", (progress, elapsed, left) =>
    expect(secondsLeft(progress, elapsed)).toBe(left),
  );

  it.each([
    [0, "0s"],
    [45, "45s"],
    [59.9, "59s"],
    [60, "1m 0s"],
    [187, "3m 7s"],
    [3599, "59m 59s"],
    [3600, "1h 0m"],
    [3900, "1h 5m"],
    [90061, "25h 1m"],
  ])("writes %d seconds as %s", (seconds, text) => expect(durationText(seconds)).toBe(text));

  it.each([
    // The first message of a pull: nothing done, so no estimate.
    [at(0, 20), 0, "0 of 20 days · 0s · downloading 2024-10-04"],
    [at(5, 20), 10, "5 of 20 days · 10s · about 30s left · downloading 2024-10-04"],
    // Nothing left is not shown as "about 0s left", nor is a rest under a second, which
    // reads 0s: 0.9 s here, then 1 s, shown.
    [at(20, 20), 40, "20 of 20 days · 40s · downloading 2024-10-04"],
    [at(10, 11), 9, "10 of 11 days · 9s · downloading 2024-10-04"],
    [at(10, 11), 10, "10 of 11 days · 10s · about 1s left · downloading 2024-10-04"],
    // The first day stored within the first second: elapsed 0, so nothing left to show.
    [at(1, 20), 0, "1 of 20 days · 0s · downloading 2024-10-04"],
    // Counts are not grouped.
    [at(1500, 3000), 75, "1500 of 3000 days · 1m 15s · about 1m 15s left · downloading 2024-10-04"],
  ])("reads %j after %d s as %s", (progress, elapsed, text) => expect(progressText(progress, elapsed)).toBe(text));
});

describe("the line of a load reading from the cache", () => {
  it.each([
    [{ ...at(0, 0), reading: 352 }, "Reading 352 days from the cache…"],
    [{ ...at(5, 5), reading: 1 }, "Reading 1 day from the cache…"],
    [{ ...at(0, 0), reading: 0 }, "Reading 0 days from the cache…"],
    [{ ...at(3, 5), reading: null }, null],
    [at(3, 5), null],
  ])("%j reads %s", (progress, text) => expect(readingText(progress)).toBe(text));
});
