// Which clock time is leaving the speakers now. Pure arithmetic over what the audio
// output reports, so it can be checked against a fake clock.
import type { ClockSeconds } from '../model/units';

/** What the output tells about its clock at one moment. */
export interface ClockReading {
  now: ClockSeconds;
  outputLatency?: number | undefined;
  baseLatency?: number | undefined;
  /** A clock time and the wall time (ms) at which it reached the speakers. */
  timestamp?: { contextTime?: number | undefined; performanceTime?: number | undefined } | undefined;
  /** The wall clock now, ms, on the same scale as the timestamp's wall time. */
  wallNow: number;
}

export const MAX_LATENCY = 0.5;
/** A timestamp estimate must lie within this many seconds behind the clock. */
export const TIMESTAMP_WINDOW = 1;
/** Step-backs smaller than this are held, so the position never jitters backwards. */
export const HEARD_HOLD = 0.05;

const usable = (v: number | undefined): v is number => v !== undefined && Number.isFinite(v);

export function outputLatencyOf(reading: ClockReading): ClockSeconds {
  const { outputLatency, baseLatency } = reading;
  const latency = usable(outputLatency) && outputLatency > 0 ? outputLatency : baseLatency;
  if (!usable(latency)) return 0;
  return Math.min(MAX_LATENCY, Math.max(0, latency));
}

/** The heard clock time, given the reading and the time returned last. */
export function heardTimeEstimate(reading: ClockReading, lastHeard: ClockSeconds): ClockSeconds {
  const { now, timestamp, wallNow } = reading;
  let estimate = now - outputLatencyOf(reading);
  const contextTime = timestamp?.contextTime;
  const wallTime = timestamp?.performanceTime;
  // A wall time after now cannot be when a sample was heard. WebKitGTK reports one
  // (its wall time runs ahead by the clock time itself), which inside the window below
  // would hold the position near 0 for the output's first second.
  if (usable(contextTime) && usable(wallTime) && contextTime > 0 && wallTime > 0 && wallTime <= wallNow) {
    const candidate = contextTime + (wallNow - wallTime) / 1000;
    if (candidate <= now && candidate > now - TIMESTAMP_WINDOW) estimate = candidate;
  }
  if (estimate < lastHeard && lastHeard - estimate < HEARD_HOLD) estimate = lastHeard;
  return estimate;
}
