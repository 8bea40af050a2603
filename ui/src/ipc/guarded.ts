// The two procedures every screen uses for a guarded call, and the hook-up of the
// staff prompt that they open (the dialog itself lives in start/ActorPrompt and is
// registered by ActorGate while the application runs).
import { OperationError, PICKER_NO_LISTO, CANCELADO } from './errors';
import {
  getActorSlot, setActorSlot, isPinRequired, isElevated, holdElevation,
  readCurrentStaff, writeCurrentStaff, actingMember, type ActorSlot,
} from './actor';
import { elevate } from './operations';

export interface StaffPromptRequest {
  title: string;
  ownerOnly: boolean;
  askPin: boolean;
}
export interface StaffPromptAnswer {
  staffId: string;
  pin: string;
}
export type StaffPrompt = (request: StaffPromptRequest) => Promise<StaffPromptAnswer>;

let prompt: StaffPrompt | null = null;

export function registerStaffPrompt(next: StaffPrompt): () => void {
  prompt = next;
  return () => {
    if (prompt === next) prompt = null;
  };
}

export function cancelledError(): Error {
  return new Error(CANCELADO);
}

export async function askStaff(request: StaffPromptRequest): Promise<StaffPromptAnswer> {
  if (!prompt) throw new Error(PICKER_NO_LISTO);
  const answer = await prompt(request);
  // A prompt that is not owner-only also names who works at this installation.
  if (!request.ownerOnly) await writeCurrentStaff(answer.staffId);
  return answer;
}

export interface RunOptions {
  title?: string;
  ownerOnly?: boolean;
}

async function withSlot<T>(staffId: string, pin: string, operation: () => Promise<T>): Promise<T> {
  setActorSlot({ staffId, pin });
  try {
    return await operation();
  } finally {
    setActorSlot(null);
  }
}

export async function runAsActor<T>(operation: () => Promise<T>, options: RunOptions = {}): Promise<T> {
  if (!isPinRequired()) {
    const held = getActorSlot();
    if (held) return withSlot(held.staffId, held.pin, operation);
    const current = await readCurrentStaff();
    if (current) return withSlot(current, '', operation);
    const chosen = await askStaff({ title: options.title || 'Quién usa', ownerOnly: false, askPin: false });
    return withSlot(chosen.staffId, '', operation);
  }
  let member = actingMember();
  if (!member) {
    const ownerOnly = options.ownerOnly ?? false;
    const title = options.title || (ownerOnly ? 'PIN de dueño' : 'Confirmación');
    const answer = await askStaff({ title, ownerOnly, askPin: true });
    member = { staffId: answer.staffId, pin: answer.pin };
  }
  return withSlot(member.staffId, member.pin, operation);
}

// Runs `operation` with `member` in the actor slot, so the guarded calls inside use
// that member without asking again (a second step of one act the member already
// confirmed); with no member, it simply runs the operation.
export async function runAsMember<T>(member: ActorSlot | null, operation: () => Promise<T>): Promise<T> {
  if (!member) return operation();
  return withSlot(member.staffId, member.pin, operation);
}

export async function ensureElevated(): Promise<void> {
  if (isElevated()) return;
  const answer = await askStaff({ title: 'PIN de dueño', ownerOnly: true, askPin: true });
  const result = await elevate(answer.staffId, answer.pin);
  if (!result || typeof result.token !== 'string') {
    throw new OperationError('ServiceError', 'Respuesta inválida del servidor');
  }
  holdElevation(result.token, answer.staffId);
}

// For tests: no prompt hosted, as on a freshly loaded page.
export function resetStaffPrompt(): void {
  prompt = null;
}
