import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { resetActorState } from '../ipc/actor';
import { resetTransport } from '../ipc/transport';
import { forgetActiveIds } from '../ipc/clientStore';
import { resetStaffPrompt } from '../ipc/guarded';
import { checkFakeAfterTest } from '../ipc/fake';

// The machine is shared; waiting for what a person would see may take a while.
configure({ asyncUtilTimeout: 8000 });

afterEach(() => {
  cleanup();
  // Whatever the test asserted, a call it did not declare fails it.
  try {
    checkFakeAfterTest();
  } finally {
    resetActorState();
    resetTransport();
    forgetActiveIds();
    resetStaffPrompt();
  }
});
