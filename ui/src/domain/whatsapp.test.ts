// The WhatsApp message and link of a ready lab order (the number's cases are in the
// shared table, domain/testdata/whatsapp.json).
import { describe, expect, it } from 'vitest';
import { listoMessage, whatsappLink } from './whatsapp';

describe('WhatsApp message of a ready order', () => {
  it('greets the patient by first name and names the shop and, when known, the branch address', () => {
    expect(listoMessage('Lucía María', 'Óptica Sol', 'Av. Larco 345')).toBe(
      'Hola Lucía, sus lentes están listos en Óptica Sol (Av. Larco 345). Puede pasar a recogerlos cuando guste. ¡Gracias!',
    );
    expect(listoMessage('  ', 'Óptica Sol')).toBe('Hola, sus lentes están listos en Óptica Sol. Puede pasar a recogerlos cuando guste. ¡Gracias!');
  });
  it('builds the link from the mobile, with the message encoded; none for a landline', () => {
    expect(whatsappLink('+51 987 654 321', 'Hola Ana & Co?')).toBe('https://wa.me/51987654321?text=Hola%20Ana%20%26%20Co%3F');
    expect(whatsappLink('(01) 425-1234', 'Hola')).toBeNull();
    expect(whatsappLink(null, 'Hola')).toBeNull();
  });
});
