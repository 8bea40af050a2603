// Role icons: owner a person with a gear, salesperson a shop front, optometrist an eye.
import { Eye, Store, UserCog, User } from 'lucide-react';

export function RoleIcon({ role, size = 16 }: { role: string | null | undefined; size?: number }) {
  if (role === 'dueno') return <UserCog size={size} aria-hidden="true" />;
  if (role === 'optometra') return <Eye size={size} aria-hidden="true" />;
  if (role === 'vendedor') return <Store size={size} aria-hidden="true" />;
  return <User size={size} aria-hidden="true" />;
}
