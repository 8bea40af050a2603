// The catalog's three simple tabs: categories, brands and suppliers, each with its
// texts, filter and editor on the shared pattern.
import { useState } from 'react';
import type { Category, Marca, Proveedor } from '../../domain/records';
import { formatPhone } from '../../domain/phone';
import { PLANTILLA_DESCRIPTIONS, isDefaultCategoryCode } from '../../domain/vocabularyHelpers';
import {
  createCategory, createMarca, createProveedor, deleteCategory, deleteMarca, deleteProveedor,
  updateCategory, updateMarca, updateProveedor,
} from '../../ipc/operations';
import { useCategories, useMarcas, useProveedores } from '../../shell/queries';
import { PhoneInput } from '../../common/PhoneInput';
import { proveedorDetail, proveedorMatchesWithNotes } from '../../common/proveedorMatch';
import { SimpleTab, type EditorProps } from './SimpleTab';
import { SimpleEditor } from './SimpleEditor';
import { categoryMatches, marcaMatches } from './catalogRules';

export const PREDETERMINADA = 'Las categorías predeterminadas no se pueden eliminar';

function NameField({ value, onChange, placeholder }: { value: string; onChange: (v: string) => void; placeholder: string }) {
  return (
    <div className="field">
      <label htmlFor="registro-nombre">Nombre</label>
      <input id="registro-nombre" value={value} placeholder={placeholder} autoFocus autoComplete="off" onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

function CategoryEditor({ record, onClose, onSaved }: EditorProps<Category>) {
  const [nombre, setNombre] = useState(record?.nombre ?? '');
  const [plantilla, setPlantilla] = useState<string>(record?.plantilla ?? 'generico');
  const locked = !!record && isDefaultCategoryCode(record.codigo);
  const name = nombre.trim();
  return (
    <SimpleEditor
      title={record ? 'Editar categoría' : 'Nueva categoría'}
      primary={record ? 'Guardar cambios' : 'Crear categoría'}
      nombre={nombre}
      save={() =>
        record
          ? updateCategory(record.id, locked ? { nombre: name } : { nombre: name, plantilla })
          : createCategory(name, plantilla)
      }
      onClose={onClose}
      onSaved={() => onSaved(`${record ? 'Categoría actualizada: ' : 'Categoría creada: '}${name}`)}
    >
      <NameField value={nombre} onChange={setNombre} placeholder="Ej. Funda, Líquido, Cordón…" />
      {record && (
        <div className="field">
          <label htmlFor="categoria-codigo">Código</label>
          <input id="categoria-codigo" value={record.codigo} readOnly />
        </div>
      )}
      {!locked && (
        <div className="field">
          <label htmlFor="categoria-plantilla">Plantilla de campos</label>
          <select id="categoria-plantilla" value={plantilla} onChange={(e) => setPlantilla(e.target.value)}>
            {!PLANTILLA_DESCRIPTIONS.some((p) => p.value === plantilla) && <option value={plantilla}>{plantilla}</option>}
            {PLANTILLA_DESCRIPTIONS.map((p) => (
              <option key={p.value} value={p.value}>{p.label}</option>
            ))}
          </select>
        </div>
      )}
    </SimpleEditor>
  );
}

function MarcaEditor({ record, onClose, onSaved }: EditorProps<Marca>) {
  const [nombre, setNombre] = useState(record?.nombre ?? '');
  const name = nombre.trim();
  return (
    <SimpleEditor
      title={record ? 'Editar marca' : 'Nueva marca'}
      primary={record ? 'Guardar cambios' : 'Agregar marca'}
      nombre={nombre}
      save={() => (record ? updateMarca(record.id, { nombre: name }) : createMarca(name))}
      onClose={onClose}
      onSaved={() => onSaved(`${record ? 'Marca actualizada: ' : 'Marca agregada: '}${name}`)}
    >
      <NameField value={nombre} onChange={setNombre} placeholder="Ray-Ban, Vogue, Acuvue…" />
    </SimpleEditor>
  );
}

function ProveedorEditor({ record, onClose, onSaved }: EditorProps<Proveedor>) {
  const [nombre, setNombre] = useState(record?.nombre ?? '');
  const [telefono, setTelefono] = useState(formatPhone(record?.telefono));
  const [notas, setNotas] = useState(record?.notas ?? '');
  const name = nombre.trim();
  return (
    <SimpleEditor
      title={record ? 'Editar proveedor' : 'Nuevo proveedor'}
      primary={record ? 'Guardar cambios' : 'Agregar proveedor'}
      nombre={nombre}
      save={() =>
        record ? updateProveedor(record.id, { nombre: name, telefono, notas }) : createProveedor(name, telefono, notas)
      }
      onClose={onClose}
      onSaved={() => onSaved(`${record ? 'Proveedor actualizado: ' : 'Proveedor agregado: '}${name}`)}
    >
      <NameField value={nombre} onChange={setNombre} placeholder="Laboratorio, mayorista…" />
      <div className="field">
        <label htmlFor="proveedor-telefono">Teléfono</label>
        <PhoneInput id="proveedor-telefono" value={telefono} onChange={setTelefono} />
      </div>
      <div className="field">
        <label htmlFor="proveedor-notas">Notas</label>
        <input id="proveedor-notas" value={notas} onChange={(e) => setNotas(e.target.value)} autoComplete="off" />
      </div>
    </SimpleEditor>
  );
}

export function CategoriasTab({ notify }: { notify: (text: string) => void }) {
  return (
    <SimpleTab<Category>
      texts={{
        search: 'Buscar categoría', newButton: 'Nueva categoría', column: 'Categoría', loading: 'Cargando categorías…',
        skeleton: 'plain', none: 'Sin categorías.', deleteTitle: 'Eliminar categoría', consequence: '? Se oculta del catálogo.',
        deleted: 'Categoría eliminada: ',
      }}
      query={useCategories()}
      matches={categoryMatches}
      Editor={CategoryEditor}
      remove={(c, action) => deleteCategory.as(action)(c.id)}
      deleteBlocked={(c) => (isDefaultCategoryCode(c.codigo) ? PREDETERMINADA : null)}
      notify={notify}
    />
  );
}

export function MarcasTab({ notify }: { notify: (text: string) => void }) {
  return (
    <SimpleTab<Marca>
      texts={{
        search: 'Buscar marca', newButton: 'Nueva marca', column: 'Marca', loading: 'Cargando marcas…', skeleton: 'plain',
        none: 'Sin marcas.', deleteTitle: 'Eliminar marca', consequence: '? Los artículos conservan el nombre.', deleted: 'Marca eliminada: ',
      }}
      query={useMarcas()}
      matches={marcaMatches}
      Editor={MarcaEditor}
      remove={(m, action) => deleteMarca.as(action)(m.id)}
      notify={notify}
    />
  );
}

export function ProveedoresTab({ notify }: { notify: (text: string) => void }) {
  return (
    <SimpleTab<Proveedor>
      texts={{
        search: 'Buscar proveedor', newButton: 'Nuevo proveedor', column: 'Proveedor', loading: 'Cargando proveedores…',
        skeleton: 'ledger', none: 'Sin proveedores.', deleteTitle: 'Eliminar proveedor',
        consequence: '? Los ingresos anteriores conservan el nombre.', deleted: 'Proveedor eliminado: ',
      }}
      query={useProveedores()}
      matches={proveedorMatchesWithNotes}
      detail={proveedorDetail}
      Editor={ProveedorEditor}
      remove={(p, action) => deleteProveedor.as(action)(p.id)}
      notify={notify}
    />
  );
}
