// Acting-staff state of the page: the actor slot, the elevation with its timer, the
// PIN-required flag and the current-staff store. One instance per page (module
// state); a reload loses the slot and the elevation, the current-staff store lives
// in the client store and survives.
//
// Elevation lifecycle:
//   none ──holdElevation(token, staffId)──▶ held (timer of 300000 ms running)
//   held ──holdElevation(new token)──────▶ held (token replaced, timer restarted)
//   held ──refreshElevation()────────────▶ held (same token and staff, timer restarted;
//                                                the core reports it with `elevationRefreshed`)
//   held ──timer fires / dropElevation()─▶ none (token and staff id dropped together)
// Every change of the elevation or of the PIN-required flag notifies the elevation
// listeners; every write or clear of the current-staff store notifies the
// current-staff listeners.
import { onAnswer, type CallContext } from './transport';
import { KEYS, activeOpticaIdNow, storeGetQuiet, storeRemove, storeSet } from './clientStore';

export const ELEVATION_MS = 300_000;

export interface ActorSlot {
  staffId: string;
  pin: string;
}

let slot: ActorSlot | null = null;
let pinRequired = false;
let elevation: { token: string; staffId: string; timer: ReturnType<typeof setTimeout> } | null = null;

const elevationListeners = new Set<() => void>();
const currentStaffListeners = new Set<() => void>();

function notify(set: Set<() => void>): void {
  for (const l of [...set]) l();
}

// ---- actor slot ----

export function getActorSlot(): ActorSlot | null {
  return slot;
}

export function setActorSlot(next: ActorSlot | null): void {
  slot = next;
}

// The member that goes with a call: the slot's, except that while the PIN is
// required a slot without a PIN counts as empty.
export function actingMember(): ActorSlot | null {
  if (!slot) return null;
  if (pinRequired && !slot.pin) return null;
  return slot;
}

export function callContext(): CallContext {
  const ctx: CallContext = {};
  const member = actingMember();
  if (member) {
    ctx.actorId = member.staffId;
    if (member.pin) ctx.actorPin = member.pin;
  }
  if (elevation) ctx.elevationToken = elevation.token;
  return ctx;
}

// ---- PIN-required flag ----

export function isPinRequired(): boolean {
  return pinRequired;
}

export function setPinRequired(value: boolean): void {
  if (pinRequired === value) return;
  pinRequired = value;
  notify(elevationListeners);
}

// ---- elevation ----

function startTimer(): ReturnType<typeof setTimeout> {
  return setTimeout(() => {
    elevation = null;
    notify(elevationListeners);
  }, ELEVATION_MS);
}

export function holdElevation(token: string, staffId: string): void {
  if (elevation) clearTimeout(elevation.timer);
  elevation = { token, staffId, timer: startTimer() };
  notify(elevationListeners);
}

export function refreshElevation(): void {
  if (!elevation) return;
  clearTimeout(elevation.timer);
  elevation.timer = startTimer();
}

export function dropElevation(): void {
  if (!elevation) return;
  clearTimeout(elevation.timer);
  elevation = null;
  notify(elevationListeners);
}

export function elevationToken(): string | null {
  return elevation?.token ?? null;
}

export function elevationStaffId(): string | null {
  return elevation?.staffId ?? null;
}

export function isElevated(): boolean {
  return elevation !== null || !pinRequired;
}

export function onElevationChange(listener: () => void): () => void {
  elevationListeners.add(listener);
  return () => elevationListeners.delete(listener);
}

export function followElevationRefresh(): () => void {
  return onAnswer((answer) => {
    if (answer.elevationRefreshed) refreshElevation();
  });
}

// ---- current-staff store ----

const currentCache = new Map<string, string | null>();

function currentStaffKey(opticaId: string | null): string {
  return KEYS.currentStaffPrefix + (opticaId || '_');
}

export async function readCurrentStaff(opticaId: string | null = activeOpticaIdNow()): Promise<string | null> {
  const key = currentStaffKey(opticaId);
  if (currentCache.has(key)) return currentCache.get(key) ?? null;
  const value = (await storeGetQuiet(key)) || null;
  currentCache.set(key, value);
  return value;
}

export async function writeCurrentStaff(staffId: string | null, opticaId: string | null = activeOpticaIdNow()): Promise<void> {
  const key = currentStaffKey(opticaId);
  currentCache.set(key, staffId || null);
  notify(currentStaffListeners);
  try {
    if (staffId) await storeSet(key, staffId);
    else await storeRemove(key);
  } catch {
    // A lost write only means the choice is asked again after a restart.
  }
}

// Part of clearing the signed-in state: the core removes every stored key with the
// prefix (see clearSignedInState); here the memory copies go too.
export function forgetCurrentStaff(): void {
  currentCache.clear();
  notify(currentStaffListeners);
}

export function onCurrentStaffChange(listener: () => void): () => void {
  currentStaffListeners.add(listener);
  return () => currentStaffListeners.delete(listener);
}

// For tests: back to the state of a freshly loaded page.
export function resetActorState(): void {
  slot = null;
  pinRequired = false;
  if (elevation) clearTimeout(elevation.timer);
  elevation = null;
  currentCache.clear();
  elevationListeners.clear();
  currentStaffListeners.clear();
}
