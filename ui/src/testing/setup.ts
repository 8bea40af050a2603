import { afterEach } from 'vitest';
import { cleanup } from '@testing-library/react';
import { resetActorState } from '../ipc/actor';
import { resetTransport } from '../ipc/transport';
import { forgetActiveIds } from '../ipc/clientStore';
import { resetStaffPrompt } from '../ipc/guarded';

afterEach(() => {
  cleanup();
  resetActorState();
  resetTransport();
  forgetActiveIds();
  resetStaffPrompt();
});
