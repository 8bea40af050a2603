import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { resetActorState } from '../ipc/actor';
import { resetTransport } from '../ipc/transport';
import { forgetActiveIds } from '../ipc/clientStore';
import { resetStaffPrompt } from '../ipc/guarded';

// The machine is shared; waiting for what a person would see may take a while.
configure({ asyncUtilTimeout: 8000 });

afterEach(() => {
  cleanup();
  resetActorState();
  resetTransport();
  forgetActiveIds();
  resetStaffPrompt();
});
